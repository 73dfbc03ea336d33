#!/usr/bin/env bash
# Dependencies point downwards only: game -> services -> engine. Every quoted include of a
# layer names a header of that layer or of one below it. Angle-bracket includes (the standard
# library and Debian's libraries) are allowed anywhere.
#
# Inside the engine, modules include their own headers and those of the modules below them,
# in this order (lowest first): core; platform, tween, audio, physics; render; trace; loop;
# ui; input; backend; automation. The one exception: ui's buttons implement the pointer
# handler interfaces of input (PointerHandlers.h, which needs nothing but core).
set -euo pipefail
root="${1:?source root}"
status=0
check() {  # folder, what the folder is, allowed include paths (regex, from the quote on)
  local dir="$root/$1" what="$2" allowed="$3"
  [ -d "$dir" ] || return 0
  local bad
  bad=$(grep -rnE '^\s*#\s*include\s*"' "$dir" --include='*.h' --include='*.cpp' \
        | grep -vE "#\s*include\s*\"($allowed)" || true)
  if [ -n "$bad" ]; then
    echo "$1/ includes something $what (allowed: $allowed):"
    echo "$bad"
    status=1
  fi
}
layer() { check "$1" "outside ($2)/" "($2)/"; }  # folder, allowed top-level folders
module() {  # engine module, allowed modules, extra allowed headers (optional)
  check "engine/$1" "of a module above it" "engine/($2)/${3:+|$3}"
}

layer engine 'engine'
layer services 'engine|services'
layer game 'engine|services|game'

module core 'core'
module platform 'core|platform'
module tween 'core|tween'
module audio 'core|audio'
module physics 'core|physics'
module render 'core|platform|tween|render'
module trace 'core|platform|audio|trace'
module loop 'core|tween|audio|loop'
module ui 'core|platform|tween|render|ui' 'engine/input/PointerHandlers\.h'
module input 'core|physics|render|ui|loop|input'
module backend 'core|platform|render|ui|input|loop|trace|backend'
module automation 'core|platform|tween|audio|physics|render|trace|loop|ui|input|backend|automation'
for dir in "$root"/engine/*/; do
  case "$(basename "$dir")" in
    core|platform|tween|audio|physics|render|trace|loop|ui|input|backend|automation) ;;
    *) echo "engine/$(basename "$dir")/ has no place in the module order of this check"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "layering ok"
exit $status
