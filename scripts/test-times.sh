#!/usr/bin/env bash
# Where the test command's time goes, from what its last run left behind:
# the phases scripts/test.sh timed (build/test-phases.txt), and for each
# build folder the compile and link steps (Ninja's log, split into the
# test programs, the code under test, moc, and links) and the tests
# (CTest's cost data, by program and the slowest ones).
#
#   scripts/test-times.sh [BUILD_FOLDER...]    (default: build build-asan build-tsan)
#   TOP=20 scripts/test-times.sh               more rows in the top lists
#
# Step and test times are wall-clock seconds of each step, so with -j2 a
# build's steps add up to about twice its wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
top=${TOP:-10}
[ $# -gt 0 ] || set -- build build-asan build-tsan

if [ -f build/test-phases.txt ]; then
  echo "== Phases of the last scripts/test.sh (wall seconds)"
  cat build/test-phases.txt
  echo
fi

for dir in "$@"; do
  [ -d "$dir" ] || continue
  echo "== $dir"
  if [ -f "$dir/.ninja_log" ]; then
    # The log keeps a line per step and run; the last run of each output
    # counts. Test programs are built from the tests/ folders.
    awk -v top="$top" '
      NR == 1 { next }
      { last[$4] = ($2 - $1) / 1000 }
      END {
        for (out in last) {
          t = last[out]
          if (out ~ /autogen|mocs_compilation/) kind = "moc and generated"
          else if (out ~ /\.o$/ && out ~ /(^|\/)tests\//) kind = "test program objects"
          else if (out ~ /\.o$/) kind = "code under test and programs"
          else kind = "links and other steps"
          sum[kind] += t; n[kind]++; all += t
        }
        for (kind in sum) printf "  %-30s %7.0f s in %4d steps\n", kind, sum[kind], n[kind]
        printf "  %-30s %7.0f s\n", "all steps", all
      }' "$dir/.ninja_log"
    echo "  slowest steps:"
    awk 'NR > 1 { last[$4] = ($2 - $1) / 1000 } END { for (o in last) printf "%8.1f s  %s\n", last[o], o }' \
      "$dir/.ninja_log" | sort -rn | head -n "$top" | sed 's/^/  /'
  fi
  cost="$dir/Testing/Temporary/CTestCostData.txt"
  if [ -f "$cost" ]; then
    # Each line: test name, runs, average seconds; a gtest case belongs to
    # the program whose label the suite gives it, which the cost file does
    # not carry, so the slowest tests are listed by name.
    awk -v top="$top" '
      /^---/ { exit }
      NF >= 3 { printf "%8.1f s  %s\n", $3, $1; all += $3; n++ }
      END { printf "%8.1f s  all %d tests (sum of their times)\n", all, n > "/dev/stderr" }' "$cost" 2>&1 \
      | sort -rn | head -n "$((top + 1))" | sed 's/^/  /'
  fi
  echo
done
