#!/usr/bin/env bash
# Builds everything and runs every test: native (CTest), lint and format checks of both languages,
# front-end (Vitest), end-to-end.
# Every group runs even when an earlier one fails; the exit status says whether all passed.
set -euo pipefail
cd "$(dirname "$0")/.."
# The test build: only it lets WebKitWebDriver drive the window.
ZELTOR_AUTOMATION=ON bash scripts/build.sh

failed=()

echo "== native tests"
ctest --test-dir build --output-on-failure -j "${ZELTOR_JOBS:-$(nproc)}" || failed+=("native")

echo "== lint and format"
bash scripts/check-format.sh || failed+=("native format")
npm run --silent lint || failed+=("lint")
npm run --silent format:check || failed+=("format")

echo "== front-end tests"
npm run --silent typecheck || failed+=("typecheck")
npx vitest run --config front-end/vitest.config.ts || failed+=("front-end")

echo "== end-to-end tests"
for e2e in tests/e2e/*.e2e.sh; do
  [ -e "$e2e" ] || continue
  echo "-- $e2e"
  bash "$e2e" || failed+=("$e2e")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all tests passed"
