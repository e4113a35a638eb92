#!/usr/bin/env bash
# The export against the floor of the disk, as a user runs it: a generated
# file of 1,000,000 records x 72 channels (144 MB in, about 600 MB of CSV
# out), "pindaro-cli export" timed as a whole process, beside copying the
# finished CSV from the page cache (cat FILE.csv > other.csv), and beside the
# same copy made durable (sync --data), as the export makes its file before it
# replaces the old one. Prints the times, the ratios (goal: at most 1.5), the
# peak memory against the input's size (goal: under 1.2) and the WOD load of
# 1,000,000 x 100 records.
#
#   bench/export_floor.sh [BUILD_DIR] [RUNS]      (default: build-rel, 3)
set -euo pipefail
build=${1:-build-rel}
runs=${2:-3}
bin=$build/bin
for tool in wodgen wodbench pindaro-cli; do
  [[ -x "$bin/$tool" ]] || { echo "export_floor.sh: $bin/$tool not built" >&2; exit 2; }
done
work=$(mktemp -d /tmp/export_floor.XXXXXX)
trap 'rm -rf "$work"' EXIT

awk -f "$(dirname "$0")/scale_echocoef.awk" > "$work/echocoef.csv"
"$bin/wodgen" "$work/pass.wod" --channels 0-71 --records 1000000 --interval 60 --start 1767225600 --seed 11
input=$(stat -c %s "$work/pass.wod")
echo "input: $input bytes"
# The generated input is still being written back; the first run would pay for it.
sync

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
# Run 0 warms up and is not counted: on a virtual machine the first writing of
# this much page cache takes memory the host has never handed over, which
# costs the export, the first to write, about twice its time.
ratios=()
for run in $(seq 0 "$runs"); do
  rm -f "$work/pass.wod.csv" "$work/copy.csv"
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$bin/pindaro-cli" export "$work/pass.wod" --coefficients "$work/echocoef.csv"
  export_ms=$(ms "$t0")
  t0=$(date +%s%N)
  cat "$work/pass.wod.csv" > "$work/copy.csv"
  copy_ms=$(ms "$t0")
  # The export makes its file durable before it replaces the old one; the
  # same copy made durable is the floor for that.
  rm -f "$work/copy.csv"
  sync
  t0=$(date +%s%N)
  cat "$work/pass.wod.csv" > "$work/copy.csv"
  sync --data "$work/copy.csv"
  durable_ms=$(ms "$t0")
  awk -v e="$export_ms" -v c="$copy_ms" -v d="$durable_ms" -v rss="$(cat "$work/rss")" -v input="$input" \
    -v out="$(stat -c %s "$work/pass.wod.csv")" -v run="$run" 'BEGIN {
      printf "%s: export %d ms, copy %d ms (ratio %.2f), copy and sync %d ms (ratio %.2f); output %d bytes; peak %.0f MiB = %.2f x input\n",
        run == 0 ? "warm-up" : "run " run, e, c, e / c, d, e / d, out, rss / 1024, rss * 1024 / input }'
  [[ $run -gt 0 ]] && ratios+=("$(awk -v e="$export_ms" -v d="$durable_ms" 'BEGIN { printf "%.2f", e / d }')")
  rm -f "$work/copy.csv"
  sync
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  printf "median ratio to the durable copy: %.2f (goal: at most 1.5)\n", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'

"$bin/wodgen" "$work/load.wod" --channels 0-99 --records 1000000 --interval 60 --start 1767225600 --seed 7
"$bin/wodbench" load "$work/load.wod" | grep load_ms
