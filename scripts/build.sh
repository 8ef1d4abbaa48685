#!/usr/bin/env bash
# Builds the front-end into dist/ and the host into build/ (build/zeltor, build/zeltor-ipc).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
npm run --silent build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELTOR_CMAKE_ARGS:-} >/dev/null
cmake --build build -j "$(nproc)"
