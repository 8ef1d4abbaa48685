#!/usr/bin/env bash
# Boot benchmark: the real window from process start to the drawn home screen, first start and
# later starts, with the bridge calls each made (see bench/boot_bench.mjs). Prints figures.
#   bash bench/boot_bench.sh            (ZELTOR_BENCH_REPS=3 first starts, two later starts each)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench-window}
cd "$root"
[ -f dist/index.html ] || npm run --silent build
# The call count is answered only by the test build (ZELTOR_AUTOMATION) under --automation.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF -DZELTOR_AUTOMATION=ON >/dev/null
cmake --build "$build" --target zeltor >/dev/null
ZELTOR_APP="$build/zeltor" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/boot_bench.mjs
