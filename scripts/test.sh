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
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
jobs=2

scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON -DSUITE_BUILD_GUI=OFF -DSUITE_WERROR=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Only what runs more than one thread: the rest gains nothing from TSan.
tsan_tests=(busflash_channel_tests busflash_adapter_tests busflash_slcan_tests busflash_socketcan_tests busflash_boot_tests
            busflash_sim_tests busflash_auto_tests busflash_listen_tests busflash_ui_main_window_test)
tsan_labels="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_TSAN=ON -DSUITE_BUILD_GUI=ON -DSUITE_WERROR=ON
cmake --build build-tsan -j"$jobs" --target "${tsan_tests[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
# GLib's slice allocator hands memory between Qt's threads under locks that
# TSan cannot see either; plain malloc it can.
export G_SLICE=always-malloc
# The GoogleTest cases carry their program's name as a label; the window
# test is one ctest test of that name.
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L "$tsan_labels"
ctest --test-dir build-tsan --output-on-failure -R '^busflash_ui_main_window_test$'
