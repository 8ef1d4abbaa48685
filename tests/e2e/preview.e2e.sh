#!/usr/bin/env bash
# The browser preview in Debian's Chromium: the production build served on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f dist/index.html ] || npm run --silent build
npx vitest run --config tests/e2e/preview/vitest.config.ts
