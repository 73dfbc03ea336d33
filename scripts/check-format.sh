#!/usr/bin/env bash
# Checks that every C++ source of the repository matches .clang-format (Debian's clang-format).
# With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/fyndle-format.$$; then
  grep -E '^[^ ].*: (warning|error):' /tmp/fyndle-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  rm -f /tmp/fyndle-format.$$
  echo "Run scripts/check-format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/fyndle-format.$$
echo "All $(printf '%s\n' "${files[@]}" | wc -l) C++ files match .clang-format"
