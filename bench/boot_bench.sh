#!/usr/bin/env bash
# Boot benchmark: the real window from process start to the drawn home screen, first start and
# later starts, then later starts on a store grown to 20,000 papers, with the bridge calls and
# bytes each made (see bench/boot_bench.mjs). Prints figures.
#   bash bench/boot_bench.sh            (ZELTOR_BENCH_REPS=3 first starts, two later starts each; ZELTOR_BENCH_LARGE=20000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench-window}
cd "$root"
[ -f dist/index.html ] || npm run --silent build
# The call count is answered only by the test build (ZELTOR_AUTOMATION) under --automation.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF -DZELTOR_AUTOMATION=ON >/dev/null
cmake --build "$build" --target zeltor >/dev/null
bundle=$(mktemp -d)
trap 'rm -rf "$bundle"' EXIT
node_modules/.bin/esbuild bench/shell_bench_papers.ts --bundle --platform=browser --format=iife --target=es2022 \
  --outfile="$bundle/shell_bench_papers.js" --log-level=warning
ZELTOR_APP="$build/zeltor" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/boot_bench.mjs "$bundle/shell_bench_papers.js"
