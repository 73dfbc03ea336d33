#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into BUILD_DIR (default build-fuzz) and
# runs each for SECONDS (default 8), one after the other; any crash, leak or broken promise
# fails the script and leaves the input that did it in BUILD_DIR/findings/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 fuzz_remote_config
#
# Seeds are the project's own files of each kind (devices/, config/, docs/, tests/fuzz/seeds/);
# what the fuzzer finds on the way is kept in BUILD_DIR/corpus/<target> for the next run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-8}"
shift || true
build="${BUILD_DIR:-$root/build-fuzz}"
jobs="${FYNDLE_JOBS:-8}"
"$root/scripts/deps.sh" --fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFYNDLE_FUZZ=ON \
  -DFYNDLE_BUILD_TESTS=OFF -DFYNDLE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_targets --parallel "$jobs"

seeds="$root/tests/fuzz/seeds"
# Targets that read two kinds of file take the kind from the first byte: their seeds are the
# project's files of each kind with that byte in front.
made="$build/seeds"
rm -rf "$made"
mkdir -p "$made/remote_config" "$made/settings_profile"
prefixed() {  # BYTE FILE OUT
  { printf "$1"; cat "$2"; } >"$3"
}
prefixed '\001' "$root/docs/remote-config.sample.json" "$made/remote_config/document.json"
prefixed '\000' "$seeds/kept/remote-config.json" "$made/remote_config/kept.json"
prefixed '\001' "$root/config/settings.json" "$made/settings_profile/settings.json"
for profile in "$root"/devices/*.json; do
  prefixed '\000' "$profile" "$made/settings_profile/$(basename "$profile")"
done
declare -A inputs=(
  [fuzz_announcement]="$seeds/announcement"
  [fuzz_remote_config]="$made/remote_config"
  [fuzz_settings_profile]="$made/settings_profile"
  [fuzz_analytics_log]="$seeds/analytics_log"
  [fuzz_automation_request]="$seeds/automation_request"
  [fuzz_date_texts]="$seeds/date_texts"
)
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_announcement fuzz_remote_config fuzz_settings_profile fuzz_analytics_log fuzz_automation_request
           fuzz_date_texts)
fi
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/findings/$target.log"
  status=0
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 \
    -artifact_prefix="$build/findings/$target-" -rss_limit_mb=2048 "$corpus" "${inputs[$target]}" >"$log" 2>&1 ||
    status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  echo "== $target: ${runs:-?} inputs in $seconds s, corpus $(find "$corpus" -type f | wc -l) files"
  if [ "$status" -ne 0 ]; then
    grep -E "==[0-9]+==|SUMMARY|fuzz:|Test unit written|artifact" "$log" | head -20
    echo "$target failed (exit $status); the input is in $build/findings/, the output in $log"
    exit 1
  fi
done
