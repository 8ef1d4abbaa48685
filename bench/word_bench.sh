#!/usr/bin/env bash
# Word conversion benchmark: pages per second and peak memory for a 200-page .docx and .doc, beside
# `pandoc -t plain` on the same file in the same run (see bench/word_bench.ts).
#   bash bench/word_bench.sh [--runs 5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTOR_BENCH_BUILD:-$root/build-bench}
cd "$root"
mkdir -p "$build"
if ! command -v pandoc >/dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "pandoc is missing: installing Debian's pandoc for the side-by-side figure"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends pandoc >/dev/null || echo "pandoc could not be installed"
  else
    echo "pandoc is missing: the side-by-side figure is left out (apt-get install pandoc)"
  fi
fi
node_modules/.bin/esbuild front-end/convert/testing/convert_runner.ts --bundle --platform=node --format=esm \
  --outfile="$build/word_convert_runner.mjs" --log-level=warning
node_modules/.bin/esbuild bench/word_bench.ts --bundle --platform=node --format=esm \
  --outfile="$build/word_bench.mjs" --log-level=warning
node "$build/word_bench.mjs" --runner "$build/word_convert_runner.mjs" "$@"
