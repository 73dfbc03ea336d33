#!/usr/bin/env bash
# Installs what is missing, builds quietly, runs the game and ends with a short summary.
#
# The game runs in a window where there is a display; without one, the headless demo: ten
# seconds of the game on the manual clock and a screenshot at the end (build/last-run.png).
# The build's progress is one line; its whole output goes to build/build.log, and only a failure
# shows it. Arguments are passed on to the app, a later option winning
# (scripts/run-game.sh --seconds 3); the trace is shown only when asked for
# (scripts/run-game.sh --trace - prints it as JSON lines on standard output).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"

mkdir -p "$build"
log="$build/build.log"
tty=0
if [ -t 1 ]; then tty=1; fi
# Ninja's "[done/total]" lines become one line that counts up on a terminal; elsewhere (a pipe,
# a log) only the end is written. The build's exit status arrives as the stream's last line.
progress() {
    awk -v tty="$tty" -v logfile="$log" '
        /^build exit status [0-9]+$/ { status = $4; next }
        { print > logfile; fflush(logfile) }
        /^ninja: no work to do/ { fresh = 1 }
        match($0, /^\[[0-9]+\/[0-9]+\]/) {
            count = substr($0, RSTART + 1, RLENGTH - 2)
            if (tty == 1) { printf "\rBuilding... %s ", count; fflush() }
        }
        END {
            if (tty == 1) printf "\r\033[K"
            if (status != 0) exit 1
            if (fresh) printf "The build is up to date (%s).\n", logfile
            else { split(count, c, "/"); printf "Built: %d steps (%s).\n", c[2], logfile }
        }'
}
: >"$log"
if ! { "$root/scripts/build.sh" 2>&1 && echo "build exit status 0" || echo "build exit status $?"; } | progress; then
    echo "The build failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
fi

app="$build/app/fyndle17"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" --summary "$@"
fi
exec "$app" --headless --seconds 10 --screenshot "$build/last-run.png" --summary "$@"
