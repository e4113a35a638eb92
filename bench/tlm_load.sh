#!/usr/bin/env bash
# Opens a generated 100 MB capture through the windows, offscreen, three
# times, until its frames are ready for viewing and the windows idle, against
# the naive Python listing of the same file (bench/fend_split.py) in the same
# run. Goals: at most 1/4 of the Python time, peak under twice the file.
#   bench/tlm_load.sh [BUILD_DIR] [BYTES]      (default: build-rel, 100000000)
set -euo pipefail
build=${1:-build-rel}
bytes=${2:-100000000}
bin=$build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/kissgen" "$dir/pass.kiss" --bytes "$bytes" --seed 11
size=$(stat -c %s "$dir/pass.kiss")
echo "capture: $size bytes ($((size / 1048576)) MiB)"
t0=$(date +%s%N)
python3 "$(dirname "$0")/fend_split.py" "$dir/pass.kiss" > /dev/null
echo "python: $((($(date +%s%N) - t0) / 1000000)) ms"
# The offscreen platform warns about window-manager calls it cannot make.
for run in 1 2 3; do
  "$bin/tlm_load_window" "$dir/pass.kiss" 2> >(grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2)
done
