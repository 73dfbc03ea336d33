#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
# The game in a window where there is a display; without one, the headless demo: ten seconds
# of the first scene on the manual clock, the trace on standard output, a screenshot at the end.
# Arguments are passed on (a later option wins: scripts/run-game.sh --seconds 3).
app="$build/app/fyndle17"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then exec "$app" "$@"; fi
exec "$app" --headless --seconds 10 --trace - --screenshot "$build/last-run.png" "$@"
