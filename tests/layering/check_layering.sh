#!/usr/bin/env bash
# Dependencies point downwards only: game -> services -> engine. Every quoted include of a
# layer names a header of that layer or of one below it. Angle-bracket includes (the standard
# library and Debian's libraries) are allowed anywhere.
set -euo pipefail
root="${1:?source root}"
status=0
check() {  # folder, allowed prefixes (regex)
  local dir="$root/$1" allowed="$2"
  [ -d "$dir" ] || return 0
  local bad
  bad=$(grep -rnE '^\s*#\s*include\s*"' "$dir" --include='*.h' --include='*.cpp' \
        | grep -vE "#\s*include\s*\"($allowed)/" || true)
  if [ -n "$bad" ]; then
    echo "$1/ includes something outside ($allowed)/:"
    echo "$bad"
    status=1
  fi
}
check engine 'engine'
check services 'engine|services'
check game 'engine|services|game'
[ $status -eq 0 ] && echo "layering ok"
exit $status
