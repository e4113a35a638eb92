#!/usr/bin/env bash
# Every include under src/ points to the same layer or one below it:
#   core/  <  calibration/ wod/ tlm/ graph/  <  ui/  <  */gui/  <  app/ cli/
# Prints each include that points up and fails if there is one.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}

rank() {
  case "$1" in
    core/*) echo 0 ;;
    calibration/gui/* | wod/gui/* | tlm/gui/* | graph/gui/*) echo 3 ;;
    calibration/* | wod/* | tlm/* | graph/*) echo 1 ;;
    ui/*) echo 2 ;;
    app/* | cli/*) echo 4 ;;
    *) echo -1 ;;
  esac
}

bad=0
cd "$src"
while IFS= read -r file; do
  from=$(rank "$file")
  while IFS= read -r inc; do
    to=$(rank "$inc")
    [ "$to" -lt 0 ] && continue  # not one of ours
    if [ "$to" -gt "$from" ]; then
      echo "$file includes $inc, which lies in a layer above it"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)
[ "$bad" -eq 0 ] && echo "every include points down"
exit "$bad"
