#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Zeltor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/zeltor
