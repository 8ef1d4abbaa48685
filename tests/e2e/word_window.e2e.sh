#!/usr/bin/env bash
# Word files at the conversion bound, uploaded in the real window under Xvfb.
# Needs the test build (ZELTOR_AUTOMATION).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/word_window.e2e.mjs
