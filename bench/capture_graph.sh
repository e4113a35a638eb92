#!/usr/bin/env bash
# The graph of a generated capture of 1,000,000 frames, offscreen: "Build
# Graph" with five RUDAK channels (goal: under 300 ms), then zoom and pan steps
# (goal: each under 50 ms). The capture's load in the same run is the
# yardstick: the graph should cost a fraction of reading the pass.
#   bench/capture_graph.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build-rel}
bin=$build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/kissgen" "$dir/pass.kiss" --frames 1000000 --seed 5 --interval 1 >/dev/null
echo "capture: $(stat -c %s "$dir/pass.kiss") bytes, 1000000 frames"
"$bin/graph_build_window" "$dir/pass.kiss" 2> >(grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2)
