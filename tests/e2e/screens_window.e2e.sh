#!/usr/bin/env bash
# The screens in the real window under Xvfb, through WebKitWebDriver. Needs the test build (ZELTOR_AUTOMATION).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/screens_window.e2e.mjs
