#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Until the game exists this is the
# headless engine demo: ten seconds of a small scene on the manual clock.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
exec "$build/tools/engine_demo/engine_demo" "$@"
