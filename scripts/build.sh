#!/usr/bin/env bash
# Builds the front-end into dist/ and the host into build/ (build/zeltor, build/zeltor-ipc).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
npm run --silent build
# The release build unless asked otherwise: the cache must not keep a test build's option.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTOR_AUTOMATION="${ZELTOR_AUTOMATION:-OFF}" >/dev/null
# ZELTOR_JOBS bounds the build on a machine shared with other work.
cmake --build build -j "${ZELTOR_JOBS:-$(nproc)}"
