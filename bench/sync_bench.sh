#!/usr/bin/env bash
# Sync import benchmark: builds the command harness and the in-process replay floor on the same
# SQLCipher library, then prints changes a second, calls and KiB a change (see bench/sync_bench.ts).
#   bash bench/sync_bench.sh        (ZELTOR_SYNC_BENCH_SIZES=1000,10000,50000 to choose the sizes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench-sync}
cd "$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zeltor-ipc zeltor-sync-replay-bench >/dev/null
bundle=$(mktemp -d)
trap 'rm -rf "$bundle"' EXIT
npx esbuild bench/sync_bench.ts --bundle --platform=node --format=esm --target=node20 \
  --outfile="$bundle/sync_bench.mjs" --log-level=warning
ZELTOR_IPC_HARNESS="$build/zeltor-ipc" node "$bundle/sync_bench.mjs" "$build/zeltor-sync-replay-bench"
