#!/usr/bin/env bash
# Installs what building, running and testing Zeltor needs on Debian 12: apt packages, then npm ci.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  build-essential cmake pkg-config ninja-build clang-format
  libssl-dev libbrotli-dev nlohmann-json3-dev libgtest-dev googletest
  libwebkit2gtk-4.1-dev libgtk-3-dev
  xvfb xauth webkit2gtk-driver
  chromium
  poppler-utils
)
# The machine image brings Node.js 20 with npm; Debian's own is the fallback.
command -v npm >/dev/null 2>&1 || apt_packages+=(nodejs npm)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
fi
