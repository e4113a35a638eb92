#!/usr/bin/env bash
# The History window over a year's archive: 730 generated WOD dumps of
# 10,000 records x 72 channels, one every 40,000 s (records 4 s apart),
# imported with pindaro-cli archive import (minutes), then one channel drawn
# over everything kept (goal: under 200 ms) and each zoom and pan step (goal:
# under 50 ms). A smaller FILES gives a quick run over part of a year.
# With KEEP, the archive is kept there and, when there already, drawn again
# without generating or importing anything.
#   bench/history_draw.sh [BUILD_DIR] [FILES] [KEEP]
set -euo pipefail
build=${1:-build-rel}
files=${2:-730}
keep=${3:-}
bin=$build/bin
for tool in wodgen pindaro-cli history_draw_window; do
  [[ -x "$bin/$tool" ]] || { echo "history_draw.sh: $bin/$tool not built" >&2; exit 2; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
archive=${keep:-$dir}/archive.sqlite
awk -f "$(dirname "$0")/scale_echocoef.awk" > "$dir/echocoef.csv"
if [[ ! -f $archive ]]; then
  mkdir "$dir/dumps"
  start=1767225600  # 2026-01-01T00:00:00Z
  for ((k = 0; k < files; ++k)); do
    "$bin/wodgen" "$dir/dumps/$(printf 'dump-%04d.wod' "$k")" --channels 0-71 --records 10000 --interval 4 \
      --start $((start + k * 40000)) --seed $((k + 1))
  done
  echo "input: $files files, $(du -sb "$dir/dumps" | cut -f1) bytes"
  t0=$(date +%s%N)
  "$bin/pindaro-cli" archive import "$dir/dumps" --archive "$archive" > /dev/null
  echo "import: $(( ($(date +%s%N) - t0) / 1000000 )) ms, archive $(stat -c %s "$archive") bytes"
  rm -rf "$dir/dumps"
fi
# The offscreen platform warns about window-manager calls it cannot make.
"$bin/history_draw_window" "$archive" "$dir/echocoef.csv" WOD:28 \
  2> >(grep -v -e "does not support" -e XDG_RUNTIME_DIR >&2)
