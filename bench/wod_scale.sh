#!/usr/bin/env bash
# Scale run of the WOD load and the comma-delimited export: a 1,000,000-record,
# 100-channel file (~200 MB), loaded and exported by wodbench under
# /usr/bin/time -v. Builds nothing; pass the build folder (default: build), best
# a Release one.
#
#   bench/wod_scale.sh [BUILD_DIR]
#
# Goals: load < 1 s, export < 10 s, peak memory < 1.5 x the file size.
set -euo pipefail

build=${1:-build}
bin="$build/bin"
for tool in wodgen wodbench; do
  [[ -x "$bin/$tool" ]] || { echo "wod_scale.sh: $bin/$tool not built" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "wod_scale.sh: /usr/bin/time is needed (package time)" >&2; exit 2; }

work=$(mktemp -d /tmp/wod_scale.XXXXXX)
trap 'rm -rf "$work"' EXIT
wod="$work/scale.wod"
coeffs="$work/echocoef.csv"

awk -f "$(dirname "$0")/scale_echocoef.awk" > "$coeffs"

start=$(date +%s%N)
"$bin/wodgen" "$wod" --channels 0-99 --records 1000000 --interval 60 --start 1767225600 --seed 7
echo "generated $(stat -c %s "$wod") bytes in $(( ($(date +%s%N) - start) / 1000000 )) ms"

run() {  # mode, then its arguments; prints wodbench's pairs and time's peak RSS
  /usr/bin/time -v -o "$work/time.txt" "$bin/wodbench" "$@" > "$work/out.txt"
  cat "$work/out.txt"
  grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$work/time.txt" | sed 's/^\s*/time: /'
}

echo "--- wodbench load"
run load "$wod"
load_ms=$(awk '/^load_ms/ {print $2}' "$work/out.txt")
load_rss=$(awk '/^peak_rss_kb/ {print $2}' "$work/out.txt")
echo "--- wodbench export"
run export "$wod" "$coeffs"

size=$(stat -c %s "$wod")
awk -v size="$size" -v load_rss="$load_rss" -v load_only="$load_ms" '
  /^load_ms/ {load = $2}
  /^export_ms/ {export = $2}
  /^peak_rss_kb/ {rss = $2}
  END {
    printf "\nload seconds:            %.3f   (before the export: %.3f)   (goal < 1)\n", load_only / 1000, load / 1000
    printf "export seconds:          %.3f   (goal < 10)\n", export / 1000
    printf "peak RSS / file size:    %.3f   load only %.3f   (goal < 1.5)\n", rss * 1024 / size, load_rss * 1024 / size
  }' "$work/out.txt"
