#!/usr/bin/env bash
# The ">" button held over a generated 10,000-record WOD file with 24 of its
# channels open as gauges, offscreen: every step must be painted.
#   bench/gauge_step.sh [BUILD_DIR] [SECONDS]      (default: build-rel, 3)
set -euo pipefail
build=${1:-build-rel}
seconds=${2:-3}
bin=$build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/wodgen" "$dir/pass.wod" --channels 0-40 --records 10000 --interval 60 --start 1773480600 --seed 5
# The offscreen platform warns about window-manager calls it cannot make.
"$bin/gauge_step_window" "$dir/pass.wod" "$seconds" "$bin/echocoef.csv" 2> >(grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2)
