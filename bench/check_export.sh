#!/usr/bin/env bash
# "pindaro-cli check" against "pindaro-cli export" of the same file in the same
# run: a generated WOD file of 1,000,000 records x 72 channels (144 MB), every
# channel limited, with red and yellow limits near both ends of its range so
# that the channels cross them now and then. Both are timed as whole
# processes, each run taking check and export in turn; prints the times, the
# ratio check / export of each run and their median (goal: below 1; check
# reads and converts what export reads and converts, and writes almost
# nothing), and the peak memory of each (check's stays a few megabytes
# whatever the file's size).
#
#   bench/check_export.sh [BUILD_DIR] [RUNS]      (default: build-rel, 3)
set -euo pipefail
build=${1:-build-rel}
runs=${2:-3}
bin=$build/bin
for tool in wodgen pindaro-cli; do
  [[ -x "$bin/$tool" ]] || { echo "check_export.sh: $bin/$tool not built" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "check_export.sh: /usr/bin/time is needed (package time)" >&2; exit 2; }
work=$(mktemp -d /tmp/check_export.XXXXXX)
trap 'rm -rf "$work"' EXIT

awk -f "$(dirname "$0")/scale_echocoef.awk" > "$work/echocoef.csv"
# Each channel's value runs from CoefA (count 0) to its value at count 4095;
# the limits sit at 2 %, 5 %, 95 % and 98 % of that span.
awk -F, '/^C[0-9]+,/ && $2 < 72 {
    lo = $4; hi = $4 + $5 * 4095 + $6 * 4095 * 4095; span = hi - lo
    printf "WOD,%d,%.4f,%.4f,%.4f,%.4f\n", $2, lo + 0.02 * span, lo + 0.05 * span, lo + 0.95 * span, lo + 0.98 * span
  }' "$work/echocoef.csv" > "$work/limits.csv"
[[ $(wc -l < "$work/limits.csv") -eq 72 ]] || { echo "check_export.sh: the limits file is not 72 lines" >&2; exit 1; }
"$bin/wodgen" "$work/pass.wod" --channels 0-71 --records 1000000 --interval 60 --start 1767225600 --seed 11
echo "input: $(stat -c %s "$work/pass.wod") bytes"
sync

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
ratios=()
# Run 0 warms the page cache and is not counted.
for run in $(seq 0 "$runs"); do
  rm -f "$work/pass.wod.csv"
  t0=$(date +%s%N)
  status=0
  /usr/bin/time -f "%M" -o "$work/check.rss" "$bin/pindaro-cli" check "$work/pass.wod" \
    --limits "$work/limits.csv" --coefficients "$work/echocoef.csv" > "$work/changes.tsv" 2> "$work/summary.txt" || status=$?
  check_ms=$(ms "$t0")
  [[ $status -eq 0 || $status -eq 3 ]] || { cat "$work/summary.txt" >&2; exit 1; }
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/export.rss" "$bin/pindaro-cli" export "$work/pass.wod" \
    --coefficients "$work/echocoef.csv"
  export_ms=$(ms "$t0")
  awk -v c="$check_ms" -v e="$export_ms" -v crss="$(tail -1 "$work/check.rss")" -v erss="$(tail -1 "$work/export.rss")" \
    -v lines="$(wc -l < "$work/changes.tsv")" -v run="$run" 'BEGIN {
      printf "%s: check %d ms (%d changes, peak %.1f MiB), export %d ms (peak %.0f MiB): ratio %.2f\n",
        run == 0 ? "warm-up" : "run " run, c, lines, crss / 1024, e, erss / 1024, c / e }'
  [[ $run -gt 0 ]] && ratios+=("$(awk -v c="$check_ms" -v e="$export_ms" 'BEGIN { printf "%.3f", c / e }')")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  printf "median ratio check / export: %.2f (goal: below 1)\n", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
