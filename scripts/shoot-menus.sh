#!/usr/bin/env bash
# Screenshots of every menu screen, driven headless through the automation protocol, on one
# device profile: title, settings, credit, sharing, game select, the three stage selects, loading.
#
#   scripts/shoot-menus.sh [PROFILE] [OUT_DIR]     (default android-phone-ja, build/shots/PROFILE)
#
# Needs a built app (scripts/build.sh). Each picture is taken once the screen's fade has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
profile="${1:-android-phone-ja}"
out="$(realpath -m "${2:-build/shots/$profile}")"
app="${BUILD_DIR:-build}/app/fyndle17"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

shown() { printf '{"cmd":"step","until":{"field":{"object":"%s","component":"UguiCanvas","field":"shown","equals":true}},"frames":600}\n' "$1"; }
tap() { printf '{"cmd":"tap","object":"%s","wait":true}\n' "$1"; }
shot() { printf '{"cmd":"run","seconds":0.1}\n{"cmd":"screenshot","path":"%s/%s.png"}\n' "$out" "$1"; }
settings="CanvasSettings/Settings/FitArea/Frame"
credit="CanvasSettings/Credit/FitArea/Frame"

{
    shown CanvasTitle; shot title
    tap CanvasTitle/FitArea/ButtonSettings; printf '{"cmd":"run","seconds":0.5}\n'; shot settings
    tap "$settings/ButtonCredit"; printf '{"cmd":"run","seconds":0.5}\n'; shot credit
    tap "$credit/ButtonClose"; printf '{"cmd":"run","seconds":0.5}\n'
    tap CanvasTitle/FitArea/ButtonShare; shot share
    tap CanvasLine/FitArea/Frame/ButtonClose; printf '{"cmd":"run","seconds":0.2}\n'
    tap CanvasTitle/FitArea/ButtonStart; shown CanvasGameSelect; shot game-select
    for kind in 01 02 03; do
        tap "CanvasGameSelect/FitArea/ButtonGame$kind"; shown "CanvasStageSelectGame$kind"; shot "stage-select-$kind"
        tap "CanvasStageSelectGame$kind/FitArea/ButtonBack"; shown CanvasGameSelect
    done
    tap CanvasGameSelect/FitArea/ButtonGame01; shown CanvasStageSelectGame01
    tap CanvasStageSelectGame01/FitArea/ButtonGame0101; printf '{"cmd":"run","seconds":0.45}\n'
    printf '{"cmd":"screenshot","path":"%s/loading.png"}\n' "$out"
    printf '{"cmd":"quit"}\n'
} | "$app" --headless --automation --seed 1 --profile "$profile" --data-dir "$data" >"$out/answers.jsonl"

if grep -q '"ok":false' "$out/answers.jsonl"; then
    echo "shoot-menus: a request failed:" >&2
    grep '"ok":false' "$out/answers.jsonl" >&2
    exit 1
fi
ls "$out"/*.png
