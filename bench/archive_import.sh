#!/usr/bin/env bash
# The archive import against the export, in one run: FILES generated WOD dumps
# of 10,000 records x 72 channels (1.44 MB each), two a day at 5 s a record,
# so that 730 of them make a year and each dump repeats the last 1,360
# records of the one before (dumps overlap: those records are the same bytes,
# kept once). Times, each as a whole process of pindaro-cli:
#   export of every file, "archive import" of the folder into a new archive,
#   and "archive import" of it again (nothing new);
# then the archive's size against the inputs' and the peak memory of each.
#
#   bench/archive_import.sh [BUILD_DIR] [FILES]      (default: build-rel, 730)
#
# Goals: import <= 1.0 x export; import again <= 0.1 x export; archive <= 1.3
# x the inputs; peak memory < 100 MiB.
set -euo pipefail
build=${1:-build-rel}
files=${2:-730}
bin=$build/bin
for tool in wodgen pindaro-cli; do
  [[ -x "$bin/$tool" ]] || { echo "archive_import.sh: $bin/$tool not built" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "archive_import.sh: /usr/bin/time is needed (package time)" >&2; exit 2; }
work=$(mktemp -d /tmp/archive_import.XXXXXX)
trap 'rm -rf "$work"' EXIT

records=10000 step=8640 interval=5 channels=72 start=1767225600
record_bytes=$((2 * channels)) head_bytes=$((11 + channels))
awk -f "$(dirname "$0")/scale_echocoef.awk" > "$work/echocoef.csv"

# One stream of every record, cut into the dumps: a dump's header from wodgen
# (its own start time), then its slice of the stream.
t0=$(date +%s%N)
"$bin/wodgen" "$work/stream.wod" --channels 0-$((channels - 1)) --records $(((files - 1) * step + records)) \
  --interval $interval --start $start --seed 43
mkdir "$work/in"
for ((k = 0; k < files; k++)); do
  f=$(printf '%s/in/dump-%04d.wod' "$work" "$k")
  "$bin/wodgen" "$f" --channels 0-$((channels - 1)) --records 0 --interval $interval \
    --start $((start + k * step * interval)) --seed "$k"
  dd if="$work/stream.wod" of="$f" bs=1M iflag=skip_bytes,count_bytes oflag=append conv=notrunc status=none \
    skip=$((head_bytes + k * step * record_bytes)) count=$((records * record_bytes))
done
rm "$work/stream.wod"
input=$(cat "$work"/in/*.wod | wc -c)
echo "generated $files files, $input bytes, in $(( ($(date +%s%N) - t0) / 1000000 )) ms"
sync

# Runs pindaro-cli under /usr/bin/time; sets ms (wall clock) and kb (peak).
timed() {
  local t
  t=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$bin/pindaro-cli" "$@" > "$work/out.txt" || {
    echo "archive_import.sh: pindaro-cli $* failed" >&2
    tail -5 "$work/out.txt" >&2
    exit 1
  }
  ms=$(( ($(date +%s%N) - t) / 1000000 ))
  kb=$(tail -1 "$work/rss")
}

timed export "$work"/in/*.wod --coefficients "$work/echocoef.csv"
export_ms=$ms export_kb=$kb
rm "$work"/in/*.csv
sync
echo "export: $export_ms ms, peak $((export_kb / 1024)) MiB"

timed archive import "$work/in" --archive "$work/archive.sqlite"
import_ms=$ms import_kb=$kb
echo "import: $import_ms ms, peak $((import_kb / 1024)) MiB; $(tail -1 "$work/out.txt")"
timed archive import "$work/in" --archive "$work/archive.sqlite"
again_ms=$ms again_kb=$kb
echo "import again: $again_ms ms, peak $((again_kb / 1024)) MiB; $(tail -1 "$work/out.txt")"
size=$(cat "$work"/archive.sqlite* | wc -c)

awk -v e="$export_ms" -v i="$import_ms" -v a="$again_ms" -v size="$size" -v input="$input" \
  -v ikb="$import_kb" -v akb="$again_kb" 'BEGIN {
    printf "\nimport / export:         %.2f   (goal <= 1.0)\n", i / e
    printf "import again / export:   %.3f  (goal <= 0.1)\n", a / e
    printf "archive / input size:    %.3f  (%d / %d bytes; goal <= 1.3)\n", size / input, size, input
    printf "peak memory:             %.1f MiB import, %.1f MiB again (goal < 100)\n", ikb / 1024, akb / 1024 }'
