#!/usr/bin/env bash
# Loads a generated 10 MB capture through the windows, offscreen, three times.
#   bench/tlm_load.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build-rel}
bin=$build/bin
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/kissgen" "$dir/pass.kiss" --bytes 10485760 --seed 11
echo "capture: $(stat -c %s "$dir/pass.kiss") bytes"
# The offscreen platform warns about window-manager calls it cannot make.
for run in 1 2 3; do
  "$bin/tlm_load_window" "$dir/pass.kiss" 2> >(grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2)
done
