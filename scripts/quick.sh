# shellcheck shell=bash
# Sourced by scripts/test --quick, in the checkout's root, with build/ configured
# (`jobs`, `step` and `run_ctest` are scripts/test's): builds the tests, runs
# the tests the change can reach and clang-tidy on the changed sources. The
# change is every file that differs from HEAD (staged or not) and every
# untracked file git does not ignore.
#
# Which tests a file can reach follows from the ctest labels (cmake/test_labels.cmake):
# - a file of src/ is in a layer of PINDARO_LAYERS; every layer whose reach
#   (build/layers.txt) holds it can call its code, so the tests labelled with
#   any of those layers run;
# - a file of tests/ runs the tests labelled with it ("file:tests/gui/x.cpp"),
#   which its own tests and the tests reading a helper header are;
# - README.md, docs/, LICENSE, .clang-format and packaging/ reach no test
#   (the package is checked by the whole scripts/test only);
# - anything else (CMakeLists.txt, data/, tools/, scripts/, a file of src/ in
#   no layer, a test file no test reads) runs every test.

# The layers whose reach holds `layer`, one a line.
pindaro_layers_reaching() {
  awk -v layer="$1" '!/^#/ { for (i = 2; i <= NF; ++i) if ($i == layer) { sub(":", "", $1); print $1 } }' build/layers.txt
}

# The layer of PINDARO_LAYERS a file of src/ belongs to, or nothing.
pindaro_layer_of() {
  local folder
  folder=$(dirname "${1#src/}")
  while [ "$folder" != "." ]; do
    if grep -q "^$folder:" build/layers.txt; then
      echo "$folder"
      return
    fi
    folder=$(dirname "$folder")
  done
}

pindaro_changed_files() {
  { git diff --name-only HEAD -- && git ls-files --others --exclude-standard; } | sort -u
}

# shellcheck disable=SC2154
pindaro_quick() {
  local changed=() labels=() sources=() all=0 file layer reached known
  mapfile -t changed < <(pindaro_changed_files)

  cmake --build build -j "$jobs" --target core_tests gui_tests kissgen

  step "tests the change can reach"
  known=$(cd build && ctest --print-labels | sed -n 's/^  *//p')
  if ! git rev-parse --verify -q HEAD >/dev/null; then
    echo "no git history to tell the change by, so every test"
    all=1
  fi
  for file in "${changed[@]}"; do
    case "$file" in
      src/*)
        layer=$(pindaro_layer_of "$file")
        if [ -z "$layer" ]; then
          echo "$file: in no layer, so every test"
          all=1
          continue
        fi
        mapfile -t reached < <(pindaro_layers_reaching "$layer")
        echo "$file: layer $layer, reached from ${reached[*]}"
        for layer in "${reached[@]}"; do labels+=("layer:$layer"); done
        case "$file" in *.cpp | *.h) [ -e "$file" ] && sources+=("$file") ;; esac
        ;;
      README.md | docs/* | LICENSE | .clang-format | packaging/*)
        echo "$file: no test reads it"
        ;;
      tests/*)
        if grep -qxF "file:$file" <<<"$known"; then
          echo "$file: the tests that read it"
          labels+=("file:$file")
        else
          echo "$file: read by no labelled test, so every test"
          all=1
        fi
        ;;
      *)
        echo "$file: every test"
        all=1
        ;;
    esac
  done

  # clang-tidy on the changed sources runs beside the tests.
  local tidy_log=build/quick-tidy.log tidy=""
  if [ ${#sources[@]} -gt 0 ] && command -v clang-tidy >/dev/null; then
    scripts/tidy build "$jobs" "${sources[@]}" >"$tidy_log" 2>&1 &
    tidy=$!
  fi

  local status=0
  if [ "$all" -eq 1 ]; then
    run_ctest build || status=$?
  elif [ ${#labels[@]} -gt 0 ]; then
    local pattern
    pattern=$(printf '%s\n' "${labels[@]}" | sort -u | sed 's/[.]/\\./g' | paste -sd '|')
    run_ctest build -L "^($pattern)\$" || status=$?
  else
    echo "no test can reach the change"
  fi

  step "clang-tidy on the changed sources"
  if [ -n "$tidy" ]; then
    local tidy_status=0
    wait "$tidy" || tidy_status=$?
    cat "$tidy_log"
    [ "$tidy_status" -eq 0 ] || { echo "clang-tidy found the above" >&2; status=1; }
  elif ! command -v clang-tidy >/dev/null; then
    echo "clang-tidy is missing: its checks not run" >&2
  else
    echo "no source of src/ changed"
  fi
  [ "$status" -eq 0 ] || return "$status"
  step "the quick checks passed (not the gate: scripts/test runs everything)"
}
