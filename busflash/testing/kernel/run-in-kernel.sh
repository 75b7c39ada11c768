#!/usr/bin/env bash
# Runs one kernel test: boots a real Linux kernel (Debian's user-mode Linux,
# an ordinary process here) with this machine's files as its root, runs
# SCENARIO with ARGS in it as root, and hands back the scenario's output and
# exit status. The kernel has CAN sockets, vcan and slcan, which the kernel
# of the machine running the tests may lack.
#
#   run-in-kernel.sh WORK_FOLDER SCENARIO [ARGS...]
#
# WORK_FOLDER is made afresh; the scenario runs in it and finds this folder's
# scenario library in $KERNEL_TEST_LIBRARY, and a tmpfs of the kernel's own
# in $TMPDIR. Exit status 77 (which ctest counts
# as skipped) with one line saying why where no such kernel can run.
# SUITE_KERNEL_TIMEOUT (seconds, default 300) ends a kernel that hangs;
# SUITE_KERNEL names another user-mode Linux kernel than Debian's.
set -euo pipefail

skip() {
  echo "SKIP: $*"
  exit 77
}

[ $# -ge 2 ] || { echo "usage: $0 WORK_FOLDER SCENARIO [ARGS...]" >&2; exit 2; }
work=$1
# The scenario runs in the work folder: its path must not depend on ours.
scenario=$(cd "$(dirname "$2")" && pwd -P)/$(basename "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd -P)
kernel=${SUITE_KERNEL:-/usr/bin/linux.uml}
[ -x "$kernel" ] || skip "no user-mode Linux kernel ($kernel): scripts/setup.sh installs the package user-mode-linux"

rm -rf "$work"
mkdir -p "$work/memory"
# The root of the kernel is this machine's root: the same absolute paths.
work=$(cd "$work" && pwd -P)
case "$work" in
  *[[:space:]]*) echo "kernel test: the kernel's command line cannot carry the folder \"$work\"" >&2; exit 2 ;;
esac

{
  echo "export KERNEL_TEST_WORK=$(printf '%q' "$work")"
  echo "export KERNEL_TEST_LIBRARY=$(printf '%q' "$here/scenario.sh")"
  echo "export TMPDIR=\"\$KERNEL_TEST_WORK/scratch\""
  echo "cd \"\$KERNEL_TEST_WORK\""
  printf 'exec bash %q' "$scenario"
  printf ' %q' "$@"
  echo
} >"$work/run"

# The kernel keeps its memory in a file in TMPDIR (else in /dev/shm, which
# may be small or mounted noexec); a folder of our own is always there.
started=$(date +%s)
kernel_status=0
TMPDIR="$work/memory" TMP="$work/memory" TEMP="$work/memory" \
  timeout -k 10 "${SUITE_KERNEL_TIMEOUT:-300}" \
  "$kernel" mem=384M root=/dev/root rootfstype=hostfs rootflags=/ rw quiet \
  init="$here/kernel-init.sh" KERNEL_TEST_WORK="$work" con=null con0=null,fd:1 \
  </dev/null >"$work/console.log" 2>&1 || kernel_status=$?
rm -rf "$work/memory"

if [ -f "$work/output" ]; then cat "$work/output"; fi
if [ -f "$work/status" ]; then
  status=$(cat "$work/status")
  echo "kernel test: $(($(date +%s) - started)) s in all, the kernel's start included"
  exit "$status"
fi
if [ ! -f "$work/booted" ]; then
  # The kernel never reached its first process: it cannot run here.
  reason=$(grep -v -e '^epollctl' -e '^$' "$work/console.log" | tail -n 1 || true)
  skip "user-mode Linux cannot run here (status $kernel_status): ${reason:-no output}"
fi
echo "kernel test: the kernel ended before the scenario did (status $kernel_status; 124: timed out). Its console:"
tail -n 30 "$work/console.log"
exit 1
