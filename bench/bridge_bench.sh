#!/usr/bin/env bash
# Bridge benchmark: round trips and Base64 throughput through the real window's command bridge,
# beside the same command bodies called in-process. Prints figures.
#   bash bench/bridge_bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench-bridge}
cd "$root"
[ -f dist/index.html ] || npm run --silent build
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF -DZELTOR_AUTOMATION=ON >/dev/null
cmake --build "$build" --target zeltor zeltor-bridge-inprocess-bench >/dev/null
ZELTOR_APP="$build/zeltor" xvfb-run -a -s "-screen 0 1600x1000x24" \
  node bench/bridge_bench.mjs "$build/zeltor-bridge-inprocess-bench"
