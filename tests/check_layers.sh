#!/usr/bin/env bash
# Every include under src/ stays within what its folder may stand on:
#   core/ < ui/ < calibration/ < wod/ < graph/, tlm/ (siblings) < app/, cli/
# A subsystem's windows (its gui/ folder) stand on ui/ and their own core, never
# on another subsystem's windows: app/ wires those together. The build's include
# paths refuse most of these already; this also catches a header that no source
# of its own layer includes. Prints each include out of bounds and fails if any.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}

declare -A may=(
  [core]="core"
  [ui]="core ui"
  [calibration]="core calibration"
  [wod]="core calibration wod"
  [tlm]="core calibration wod tlm"
  [graph]="core calibration wod graph"
  [calibration/gui]="core ui calibration calibration/gui"
  [wod/gui]="core ui calibration wod wod/gui"
  [tlm/gui]="core ui calibration wod tlm tlm/gui"
  [graph/gui]="core ui calibration wod graph graph/gui"
  [cli]="core calibration wod tlm graph cli"
  [app]="core ui calibration wod tlm graph calibration/gui wod/gui tlm/gui graph/gui app"
)

# The folder a path belongs to, as a key of `may` (ui/platform counts as ui).
folder() {
  case "$1" in
    */gui/*) echo "${1%%/gui/*}/gui" ;;
    ui/*) echo ui ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

bad=0
cd "$src"
while IFS= read -r file; do
  from=$(folder "$file")
  allowed=" ${may[$from]:-} "
  while IFS= read -r inc; do
    to=$(folder "$inc")
    [ -z "$to" ] || [ -z "${may[$to]+x}" ] && continue  # not one of ours
    if [[ $allowed != *" $to "* ]]; then
      echo "$file includes $inc, which $from/ may not stand on"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)
[ "$bad" -eq 0 ] && echo "every include stays within its layers"
exit "$bad"
