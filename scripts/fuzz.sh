#!/usr/bin/env bash
# Builds every libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each one for a bounded time from its
# seed corpus. Any crash, leak or sanitizer report fails the script.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 30; or FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-${FUZZ_SECONDS:-30}}
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz.sh: seconds must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

scripts/setup.sh

build="$root/build-fuzz"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DSUITE_FUZZ=ON -DSUITE_BUILD_GUI=OFF -DSUITE_BUILD_TESTS=OFF
cmake --build "$build" -j2

# UBSan only prints by default; halting turns every report into a failure.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

shopt -s nullglob
fuzzers=()
for f in "$build"/fuzz/*; do
  [ -f "$f" ] && [ -x "$f" ] && fuzzers+=("$f")
done
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzzer was built in $build/fuzz" >&2
  exit 1
fi

failed=()
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  # New inputs go to a working corpus in the build folder; the seeds in the
  # source tree are only read.
  work="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts"
  mkdir -p "$work" "$artifacts"
  seeds=()
  for dir in marlith/fuzz/corpus/"$name" busflash/fuzz/corpus/"$name"; do
    [ -d "$dir" ] && seeds+=("$root/$dir")
  done
  [ ${#seeds[@]} -eq 0 ] && echo "fuzz.sh: $name has no seed corpus, starting empty"
  echo "== $name (${seconds}s)"
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}" >"$build/fuzz-$name.log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$build/fuzz-$name.log" || true
  else
    echo "FAILED: $name (log: $build/fuzz-$name.log)"
    tail -n 30 "$build/fuzz-$name.log"
    failed+=("$name")
  fi
  # A sanitizer report that did not stop the run still fails it.
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$build/fuzz-$name.log"; then
    case " ${failed[*]:-} " in *" $name "*) ;; *) echo "FAILED: $name reported a sanitizer error"; failed+=("$name") ;; esac
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "All ${#fuzzers[@]} fuzzers ran ${seconds}s each without a finding."
