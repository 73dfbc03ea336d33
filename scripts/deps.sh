#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing (apt-get update runs once,
# only when something has to be installed). With --fuzz also what the fuzz targets need: clang
# and its libFuzzer runtime (scripts/fuzz.sh asks for it); with --format the formatter
# (scripts/check-format.sh asks for it).
# apt's own output goes to a log, shown on failure.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsqlite3-dev libtweeny-dev
  libsdl2-dev libsndfile1-dev
  libsdl2-image-dev libsdl2-ttf-dev libpng-dev xvfb xauth xdotool imagemagick
  libcurl4-openssl-dev libcpp-httplib-dev
  fonts-motoya-l-maruberi fonts-sil-andika
  libcli11-dev
  librsvg2-bin
)
case "${1:-}" in
  --fuzz) packages+=(clang libclang-rt-dev) ;;
  --format) packages+=(clang-format) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  log="$(mktemp "${TMPDIR:-/tmp}/fyndle-deps.XXXXXX.log")"
  if ! { $SUDO apt-get update && $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    echo "Installing failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  rm -f "$log"
fi
