#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing (apt-get update runs once,
# only when something has to be installed). With --fuzz also what the fuzz targets need: clang
# and its libFuzzer runtime (scripts/fuzz.sh asks for it).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsqlite3-dev libtweeny-dev
  libsdl2-dev libsndfile1-dev
  libsdl2-image-dev libsdl2-ttf-dev libpng-dev xvfb xauth xdotool imagemagick
  libcurl4-openssl-dev libcpp-httplib-dev
  fonts-motoya-l-maruberi
  libcli11-dev
  librsvg2-bin
)
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
