#!/usr/bin/env bash
# Search benchmark: builds the command harness and the in-process floor program on the same
# SQLCipher library, then prints the timings (see bench/search_bench.ts).
#   bash bench/search_bench.sh [--sizes 415,5000,20000]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench}

cd "$root"
if [ ! -f dist/index.html ]; then
  npm run build >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zeltor-ipc zeltor-search-sql-bench >/dev/null
node_modules/.bin/esbuild bench/search_bench.ts --bundle --platform=node --format=esm \
  --outfile="$build/search_bench.mjs" --log-level=warning
ZELTOR_IPC_HARNESS=${ZELTOR_IPC_HARNESS:-$build/zeltor-ipc} node "$build/search_bench.mjs" --floor "$build/zeltor-search-sql-bench" "$@"
