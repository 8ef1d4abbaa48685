#!/usr/bin/env bash
# Store benchmark: 10,000 inserts in one transaction and db_all of 10,000 rows x 20 columns, timed
# on the command bodies in-process, through the command harness and through the real window's
# bridge, printed side by side with ratios. Asserts nothing.
#   bash bench/store_bench.sh            (ZELTOR_BENCH_REPS=3 repetitions, median shown)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench-store}
cd "$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF -DZELTOR_AUTOMATION=ON >/dev/null
cmake --build "$build" --target zeltor-ipc zeltor-store-inprocess-bench >/dev/null
app=""
# The window column needs the app's test build and a display; without them it is left out.
if [ -f dist/index.html ] && cmake --build "$build" --target zeltor >/dev/null 2>&1; then app="$build/zeltor"; fi
bundle=$(mktemp -d)
trap 'rm -rf "$bundle"' EXIT
npx esbuild bench/store_bench.ts --bundle --platform=node --format=esm --target=node20 \
  --outfile="$bundle/store_bench.mjs" --log-level=warning
export ZELTOR_IPC_HARNESS="$build/zeltor-ipc" ZELTOR_REPO="$root"
if [ -n "$app" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1000x24" node "$bundle/store_bench.mjs" "$build/zeltor-store-inprocess-bench" "$app"
else
  node "$bundle/store_bench.mjs" "$build/zeltor-store-inprocess-bench"
fi
