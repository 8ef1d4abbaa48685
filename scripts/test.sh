#!/usr/bin/env bash
# Builds everything and runs every test: native (CTest), front-end (Vitest), end-to-end.
set -euo pipefail
cd "$(dirname "$0")/.."
ZELTOR_CMAKE_ARGS="-DZELTOR_AUTOMATION=ON" bash scripts/build.sh

echo "== native tests"
ctest --test-dir build --output-on-failure -j "$(nproc)"

echo "== front-end tests"
npm run --silent typecheck
npx vitest run --config front-end/vitest.config.ts

echo "== end-to-end tests"
for e2e in tests/e2e/*.e2e.sh; do
  [ -e "$e2e" ] || continue
  echo "-- $e2e"
  bash "$e2e"
done
