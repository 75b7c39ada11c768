#!/usr/bin/env bash
# Builds everything and runs every test: the formatting of the lines this
# change touches, the full build (windows included, on Qt's offscreen
# platform, with every fuzzer's seed corpus replayed, and the SocketCAN
# scenarios in a user-mode Linux kernel, label "kernel"), then the core again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the updater's
# threads (its core, the automatic sequence and its window) under
# ThreadSanitizer. Warnings are errors in all three builds.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
phases=()
# Runs a step and keeps how long it took; scripts/test-times.sh shows these
# beside the slowest builds and tests.
phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  phases+=("$(printf '%-34s %5d s' "$name" $((SECONDS - start)))")
}

phase "install what is missing" scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
jobs=2

phase "format check" scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON
phase "build" cmake --build build -j"$jobs"
phase "tests" ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DSUITE_BUILD_GUI=OFF -DSUITE_WERROR=ON
phase "build under ASan+UBSan" cmake --build build-asan -j"$jobs"
phase "tests under ASan+UBSan" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Only what runs more than one thread: the rest gains nothing from TSan.
tsan_tests=(busflash_channel_tests busflash_adapter_tests busflash_slcan_tests busflash_socketcan_tests busflash_boot_tests
            busflash_sim_tests busflash_auto_tests busflash_listen_tests busflash_ui_main_window_test)
tsan_labels="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_TSAN=ON -DSUITE_BUILD_GUI=ON -DSUITE_WERROR=ON
phase "build under TSan" cmake --build build-tsan -j"$jobs" --target "${tsan_tests[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
# GLib's slice allocator hands memory between Qt's threads under locks that
# TSan cannot see either; plain malloc it can.
export G_SLICE=always-malloc
# The GoogleTest cases carry their program's name as a label; the window
# test is one ctest test of that name.
phase "tests under TSan" ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L "$tsan_labels"
phase "window test under TSan" ctest --test-dir build-tsan --output-on-failure -R '^busflash_ui_main_window_test$'

phases+=("$(printf '%-34s %5d s' "all" $((SECONDS - started)))")
printf '%s\n' "${phases[@]}" | tee build/test-phases.txt
