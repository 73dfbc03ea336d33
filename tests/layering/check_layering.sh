#!/usr/bin/env bash
# The engine knows nothing above it: every quoted include in engine/ names an engine/ header.
# Angle-bracket includes (the standard library and Debian's libraries) are allowed.
set -euo pipefail
root="${1:?source root}"
bad=$(grep -rnE '^\s*#\s*include\s*"' "$root/engine" --include='*.h' --include='*.cpp' \
      | grep -vE '#\s*include\s*"engine/' || true)
if [ -n "$bad" ]; then
  echo "engine files including something outside engine/:"
  echo "$bad"
  exit 1
fi
echo "layering ok: $(grep -rlE '#\s*include' "$root/engine" | wc -l) engine files checked"
