#!/usr/bin/env bash
# The register in the real window under Xvfb: seeding, search, trash across a restart.
# Needs the test build (ZELTOR_AUTOMATION).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec xvfb-run -a -s "-screen 0 1600x1000x24" node tests/e2e/register_window.e2e.mjs
