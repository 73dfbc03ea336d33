#!/usr/bin/env bash
# Screenshots of the title and of the first stage of each game kind, with the banner, driven
# headless through the automation protocol on one device profile. Entering the second stage is
# the third transition asked (in, back, in), the first with an interstitial due by the default
# cadence; the interstitial is shot too, and closes by itself (the emulated network's headless
# closeAfter).
#
#   scripts/shoot-stages.sh [PROFILE] [OUT_DIR]     (default android-phone-ja, build/shots/PROFILE)
#
# Needs a built app (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
profile="${1:-android-phone-ja}"
out="$(realpath -m "${2:-build/shots/$profile}")"
app="${BUILD_DIR:-build}/app/fyndle17"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

shown() { printf '{"cmd":"step","until":{"field":{"object":"%s","component":"UguiCanvas","field":"shown","equals":true}},"frames":1200}\n' "$1"; }
active() { printf '{"cmd":"step","until":{"active":"%s"},"frames":600}\n' "$1"; }
tap() { printf '{"cmd":"tap","object":"%s","wait":true}\n' "$1"; }
shot() { printf '{"cmd":"screenshot","path":"%s/%s.png"}\n' "$out" "$1"; }

{
    shown CanvasTitle; printf '{"cmd":"run","seconds":1.0}\n'; shot title-banner
    tap CanvasTitle/FitArea/ButtonStart; shown CanvasGameSelect
    for stage in 0101 0204 0304; do
        kind="${stage:0:2}"
        tap "CanvasGameSelect/FitArea/ButtonGame$kind"; shown "CanvasStageSelectGame$kind"
        tap "CanvasStageSelectGame$kind/FitArea/ButtonGame$stage"
        if [ "$stage" = 0204 ]; then active AdsCloseButton; printf '{"cmd":"run","seconds":0.5}\n'; shot interstitial; fi
        shown CanvasGame; printf '{"cmd":"run","seconds":2.5}\n'; shot "stage-$stage"
        tap CanvasGame/FitArea/ButtonBack; shown CanvasGameSelect
        # The third title start asks for a review: answered later.
        if [ "$stage" = 0204 ]; then active CanvasReviewDialog; tap CanvasReviewDialog/FitArea/Frame/ButtonLater; fi
    done
    printf '{"cmd":"quit"}\n'
} | "$app" --headless --automation --seed 1 --profile "$profile" --data-dir "$data" >"$out/stage-answers.jsonl"

if grep -q '"ok":false' "$out/stage-answers.jsonl"; then
    echo "shoot-stages: a request failed:" >&2
    grep '"ok":false' "$out/stage-answers.jsonl" >&2
    exit 1
fi
ls "$out"/title-banner.png "$out"/stage-*.png "$out"/interstitial.png
