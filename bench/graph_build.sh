#!/usr/bin/env bash
# "Build Graph" offscreen on a generated 1,000,000-record WOD file with five
# lines selected, then zoom and pan steps over it (each under 50 ms is the
# goal; the build in the same run is the yardstick of what a full redraw costs).
#   bench/graph_build.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build-rel}
bin=$build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/wodgen" "$dir/pass.wod" --channels 0-40 --records 1000000 --interval 60 --start 1773480600 --seed 5
echo "file: $(stat -c %s "$dir/pass.wod") bytes"
# The offscreen platform warns about window-manager calls it cannot make.
"$bin/graph_build_window" "$dir/pass.wod" "$bin/echocoef.csv" 2> >(grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2)
