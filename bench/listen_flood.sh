#!/usr/bin/env bash
# The program listening, offscreen, to a TNC on the loopback address that
# floods it with a generated capture at 20 MB/s for 5 s, three times without
# gauges or graph, three times with GAUGES of the flood's RUDAK channels open,
# and three times with the graph of the pass growing with TRACES traces.
# Goals: the windows never go 50 ms without an event pass, the gauges are
# painted at most 20 times a second, the graph's peak lies under 64 MiB above
# the runs without it, and the file equals the bytes sent.
#   bench/listen_flood.sh [BUILD_DIR] [RATE_MB_S] [SECONDS] [GAUGES] [TRACES]   (default: build-rel, 20, 5, 24, 5)
set -euo pipefail
build=${1:-build-rel}
rate=${2:-20}
seconds=${3:-5}
gauges=${4:-24}
traces=${5:-5}
bin=$build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/kissgen" "$dir/flood.kiss" --bytes "$(awk -v r="$rate" -v s="$seconds" 'BEGIN { printf "%d", r * s * 1e6 }')" --seed 5
for what in "0 0" "$gauges 0" "0 $traces"; do
  read -r g t <<<"$what"
  for run in 1 2 3; do
    "$bin/listen_flood_window" "$dir/flood.kiss" "$rate" "$seconds" "$g" "$t" 2> >(grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2)
  done
done
