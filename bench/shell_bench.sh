#!/usr/bin/env bash
# Shell benchmark: search keystrokes and a write action in the real window over the real bridge,
# on the seeded store and on the same store grown to 5,000 and 20,000 papers, beside the floor of
# each action (see bench/shell_bench.mjs). Prints figures.
#   bash bench/shell_bench.sh      (ZELTOR_BENCH_SIZES=5000,20000 ZELTOR_BENCH_WORDS=faktur,surat,... ZELTOR_BENCH_REPS=10 writes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench-window}
cd "$root"
[ -f dist/index.html ] || npm run --silent build
# The call count is answered only by the test build (ZELTOR_AUTOMATION) under --automation.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF -DZELTOR_AUTOMATION=ON >/dev/null
# The floor replays the recorded statements on the store itself, opened with its sealed key.
cmake --build "$build" --target zeltor zeltor-search-sql-bench >/dev/null
bundle=$(mktemp -d)
trap 'rm -rf "$bundle"' EXIT
node_modules/.bin/esbuild bench/shell_bench_papers.ts --bundle --platform=browser --format=iife --target=es2022 \
  --outfile="$bundle/shell_bench_papers.js" --log-level=warning
ZELTOR_APP="$build/zeltor" xvfb-run -a -s "-screen 0 1600x1000x24" node bench/shell_bench.mjs "$bundle/shell_bench_papers.js" "$build/zeltor-search-sql-bench"
