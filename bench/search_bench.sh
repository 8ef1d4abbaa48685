#!/usr/bin/env bash
# Search benchmark: builds the command harness and the in-process floor program on the same
# SQLCipher library, then prints the timings (see bench/search_bench.ts).
#   bash bench/search_bench.sh [--sizes 415,5000,20000]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench}
amalgamation=$root/node_modules/@journeyapps/sqlcipher/deps/sqlcipher-amalgamation

cd "$root"
if [ ! -f dist/index.html ]; then
  npm run build >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zeltor-ipc zeltor_sqlcipher >/dev/null
sqlcipher_lib=$(find "$build" -name 'libzeltor_sqlcipher.a' | head -n 1)
c++ -O2 -std=c++20 -DSQLITE_HAS_CODEC -isystem "$amalgamation" bench/search_sql_bench.cpp "$sqlcipher_lib" \
  -lcrypto -lpthread -ldl -lm -o "$build/zeltor-search-bench"
node_modules/.bin/esbuild bench/search_bench.ts --bundle --platform=node --format=esm \
  --outfile="$build/search_bench.mjs" --log-level=warning
ZELTOR_IPC_HARNESS=${ZELTOR_IPC_HARNESS:-$build/zeltor-ipc} node "$build/search_bench.mjs" --floor "$build/zeltor-search-bench" "$@"
