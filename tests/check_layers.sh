#!/usr/bin/env bash
# Every include under src/ stays within the layers its folder stands on.
#
#   tests/check_layers.sh LAYERS [SRC]
#
# LAYERS is the table the build writes (build/layers.txt) from PINDARO_LAYERS
# in CMakeLists.txt, where the rules live: one line per layer, "folder: " and
# every folder its code may include. A file belongs to the longest layer
# folder its path lies in (ui/platform/ to ui/, wod/gui/ to wod/gui/). The
# build's include paths refuse most of these already; this also catches a
# header that no source of its own layer includes, and a file in no layer.
# Prints each include out of bounds and fails if any.
set -euo pipefail
rules=${1:?usage: check_layers.sh LAYERS [SRC]}
src=${2:-$(cd "$(dirname "$0")/../src" && pwd)}

declare -A may=()
while IFS=: read -r layer reach; do
  [[ -z $layer || $layer == \#* ]] && continue
  may[$layer]=" $reach "
done <"$rules"
[ "${#may[@]}" -gt 0 ] || { echo "$rules holds no layers" >&2; exit 2; }

# The layer a path lies in, or nothing when its folder is none of them.
layer_of() {
  local dir=$1
  while [[ $dir == */* ]]; do
    dir=${dir%/*}
    if [ -n "${may[$dir]+x}" ]; then
      echo "$dir"
      return
    fi
  done
}

bad=0
cd "$src"
while IFS= read -r file; do
  from=$(layer_of "$file")
  if [ -z "$from" ]; then
    echo "$file lies in no layer"
    bad=1
    continue
  fi
  while IFS= read -r inc; do
    to=$(layer_of "$inc")
    [ -z "$to" ] && continue  # not one of ours
    if [[ ${may[$from]} != *" $to "* ]]; then
      echo "$file includes $inc, which $from/ may not stand on"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)
[ "$bad" -eq 0 ] && echo "every include stays within its layers"
exit "$bad"
