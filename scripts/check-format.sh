#!/usr/bin/env bash
# Checks that the native sources are formatted as .clang-format says; with --fix, formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tests/native -name '*.cpp' -o -name '*.h' | sort; ls bench/*.cpp)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
