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

# Inside the engine, modules include their own headers and those of the modules below them,
# in this order (lowest first): core; platform, tween, audio, physics; render; trace; loop;
# ui; input; backend; automation. The one exception: ui's buttons implement the pointer
# handler interfaces of input (PointerHandlers.h, which needs nothing but core).
check_module() {  # module, allowed modules (regex), extra allowed headers (regex, optional)
  local dir="$root/engine/$1" allowed="engine/($2)/${3:+|$3}"
  [ -d "$dir" ] || return 0
  local bad
  bad=$(grep -rnE '^\s*#\s*include\s*"' "$dir" --include='*.h' --include='*.cpp' \
        | grep -vE "#\s*include\s*\"($allowed)" || true)
  if [ -n "$bad" ]; then
    echo "engine/$1/ includes a module above it (allowed: $allowed):"
    echo "$bad"
    status=1
  fi
}
check_module core 'core'
check_module platform 'core|platform'
check_module tween 'core|tween'
check_module audio 'core|audio'
check_module physics 'core|physics'
check_module render 'core|platform|tween|render'
check_module trace 'core|platform|audio|trace'
check_module loop 'core|tween|audio|loop'
check_module ui 'core|platform|tween|render|ui' 'engine/input/PointerHandlers\.h'
check_module input 'core|physics|render|ui|loop|input'
check_module backend 'core|platform|render|ui|input|loop|trace|backend'
check_module automation 'core|platform|tween|audio|physics|render|trace|loop|ui|input|backend|automation'
for dir in "$root"/engine/*/; do
  case "$(basename "$dir")" in
    core|platform|tween|audio|physics|render|trace|loop|ui|input|backend|automation) ;;
    *) echo "engine/$(basename "$dir")/ has no place in the module order of this check"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "layering ok"
exit $status
