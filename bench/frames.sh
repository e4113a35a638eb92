#!/usr/bin/env bash
# "pindaro-cli frames" and "dump" on a generated 100 MB capture, as whole
# processes writing to a file, against the naive Python listing
# (bench/fend_split.py) and cat in the same run. Prints the times, each
# listing's share of the Python time (goal: at most 1/12) and its peak memory
# (goal: under 64 MiB, whatever the size of the file).
#
#   bench/frames.sh [BUILD_DIR] [BYTES]      (default: build-rel, 100000000)
set -euo pipefail
build=${1:-build-rel}
bytes=${2:-100000000}
bin=$build/bin
here=$(dirname "$0")
for tool in kissgen pindaro-cli; do
  [[ -x "$bin/$tool" ]] || { echo "frames.sh: $bin/$tool not built" >&2; exit 2; }
done
work=$(mktemp -d /tmp/frames_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$bin/kissgen" "$work/pass.kiss" --bytes "$bytes" --seed 11
echo "capture: $(stat -c %s "$work/pass.kiss") bytes"

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
t0=$(date +%s%N); cat "$work/pass.kiss" > "$work/copy"; cat_ms=$(ms "$t0")
t0=$(date +%s%N); python3 "$here/fend_split.py" "$work/pass.kiss" > "$work/python.txt"; py_ms=$(ms "$t0")
echo "cat ${cat_ms} ms, python ${py_ms} ms"
for listing in frames dump; do
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$bin/pindaro-cli" "$listing" "$work/pass.kiss" > "$work/$listing.txt" 2>/dev/null
  t=$(ms "$t0")
  awk -v l="$listing" -v t="$t" -v p="$py_ms" -v rss="$(cat "$work/rss")" -v out="$(stat -c %s "$work/$listing.txt")" \
    'BEGIN { printf "%s: %d ms = 1/%.1f of python; peak %.1f MiB; %d bytes listed\n", l, t, p / t, rss / 1024, out }'
done
cmp -s <(tr -d '\r' < "$work/frames.txt") "$work/python.txt" && echo "frames listing equals the python listing"
