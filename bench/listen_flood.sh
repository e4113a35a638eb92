#!/usr/bin/env bash
# The program listening, offscreen, to a TNC on the loopback address that
# floods it with a generated capture at 20 MB/s for 5 s, three times without
# gauges or graph, three times with GAUGES of the flood's RUDAK channels open,
# and three times with the graph of the pass growing with TRACES traces.
# Goals: the windows never go 50 ms without an event pass, the gauges are
# painted at most 20 times a second, the graph's peak lies under 64 MiB above
# the runs without it, and the file equals the bytes sent. Then three times
# with the pass archived as it comes, beside three without in the same run
# (goal: still under 50 ms), and, where an X server can be started (Xvfb), the
# real program timed from outside by an X client pinging its window while it
# listens, archive off and on (goal: no round trip over 100 ms).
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
quiet() { grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2; }
for what in "0 0" "$gauges 0" "0 $traces"; do
  read -r g t <<<"$what"
  for run in 1 2 3; do
    "$bin/listen_flood_window" "$dir/flood.kiss" "$rate" "$seconds" "$g" "$t" 2> >(quiet)
  done
done
echo "archive off, then on, by turns:"
for run in 1 2 3; do
  for archive in off on; do
    "$bin/listen_flood_window" "$dir/flood.kiss" "$rate" "$seconds" 0 0 "$archive" 2> >(quiet)
  done
done
if [[ -x $bin/listen_probe ]] && command -v xvfb-run >/dev/null; then
  for run in 1 2 3; do
    for archive in off on; do
      xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/listen_probe" "$bin/pindaro" "$dir/flood.kiss" "$rate" "$seconds" \
        "$archive" 2> >(quiet)
    done
  done
else
  echo "no outside probe: it needs Xvfb and the probe built with xcb"
fi
