#!/usr/bin/env bash
# Benchmark of the updater (not a test), through busflash-cli against
# converter-sim with the real pauses (time scale 1):
# - the transfer pace: a project write and read-back of a 4096-byte image
#   over the USB-CAN adapter's wire and over slcan. Prints the seconds per
#   64-byte block beside the floor that the protocol's own pauses impose,
#   and busflash-cli's CPU time as a share of its wall time;
# - the search: two updates of the same converter with index 0, the second
#   starting at the bit rate the first found. Prints each one's search time
#   and how many bit rates it tried.
#
#   scripts/bench-update.sh            (builds busflash-cli and converter-sim
#                                       in build-bench when needed)
#   BENCH_BUILD=build scripts/bench-update.sh   uses another build folder
#
# Goals: at most 1.05 x the floor per block, at most 5 % CPU; the second
# search finds the converter in one attempt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${BENCH_BUILD:-$root/build-bench}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSUITE_BUILD_GUI=OFF -DSUITE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target busflash-cli converter-sim >/dev/null
cli="$build/bin/busflash-cli"
sim="$build/bin/converter-sim"

top=$(mktemp -d "${TMPDIR:-/tmp}/bench-update.XXXXXX")
sim_pid=""
reader_pid=""
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  rm -rf "$top"
}
trap cleanup EXIT

head -c 4096 /dev/urandom >"$top/bank1.bin"
# What the runs remember stays with the benchmark.
export XDG_STATE_HOME="$top/state"
# A bit rate the configurator passed to a shell would reorder the search.
unset BUSFLASH_CONFIGURED_BIT_RATE

# start_sim WORK SIM_OPTIONS...: converter-sim answering at once, so the
# figures hold the updater's own cost only; sets terminal and sim_pid.
start_sim() {
local work=$1
shift
mkfifo "$work/sim.out"
"$sim" "$@" --quiet --strict --reply-delay 0 >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
exec 3<"$work/sim.out"
if ! IFS= read -r -t 10 terminal <&3; then
  echo "bench-update.sh: converter-sim printed no terminal" >&2
  exit 1
fi
}

stop_sim() {
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
exec 3<&-
}

# stamp_lines WORK: each status line written to WORK/status is stamped the
# moment it arrives, into WORK/lines; sets reader_pid.
stamp_lines() {
local work=$1
rm -f "$work/status"
mkfifo "$work/status"
(
  while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done <"$work/status" >"$work/lines"
) &
reader_pid=$!
}

# fail_run WORK RC: busflash-cli's output when it did not end with 0.
fail_run() {
echo "bench-update.sh: busflash-cli ended with $2:" >&2
cat "$1/cli.err" "$1/lines" >&2
exit 1
}

# bench LABEL PORT_PREFIX SIM_OPTIONS...
bench() {
local label=$1 prefix=$2
shift 2
local work="$top/$label"
mkdir -p "$work"
cp "$top/bank1.bin" "$work/bank1.bin"

start_sim "$work" "$@"
stamp_lines "$work"

echo "$label: a project write and read-back of 4096 bytes on $prefix$terminal (about half a minute)..."
TIMEFORMAT='%R %U %S'
rc=0
{ time "$cli" "$prefix$terminal" 8 NO NO PW PR "$work/no-firmware" "$work/bank1.bin" \
    >"$work/status" 2>"$work/cli.err"; } 2>"$work/time" || rc=$?
wait "$reader_pid" || true
reader_pid=""
stop_sim
[ "$rc" -eq 0 ] || fail_run "$work" "$rc"

# The blocks of a 4096-byte image: 64 and the extra block at its end.
blocks=65
# Floors from the pauses: a write block is 18 data frames each followed by
# 10 ms, 10 ms before the end frame, and at least two 10 ms polls after the
# acknowledgement; a read block is 2 frames with their 10 ms, 10 ms before
# the end frame, and two polls after its 16 records. The sequence's own
# 500 ms pause lies between the write and the read-back.
awk -v blocks="$blocks" -v time_line="$(cat "$work/time")" '
  / PROJECT: Write in Progress\.\.\.$/ { write_start = $1 }
  / PROJECT: Read in Progress\.\.\.$/  { read_start = $1 }
  / PROJECT: OK$/                       { read_end = $1 }
  END {
    if (!write_start || !read_start || !read_end) { print "bench-update.sh: status lines missing"; exit 1 }
    split(time_line, t, " ")
    write_floor = 18 * 0.010 + 0.010 + 2 * 0.010
    read_floor = 2 * 0.010 + 0.010 + 2 * 0.010
    write_block = (read_start - write_start - 0.5) / blocks
    read_block = (read_end - read_start) / blocks
    cpu = (t[2] + t[3]) / t[1] * 100
    printf "  project write:     %d blocks, %.4f s/block   floor %.4f s   ratio %.3f   (goal <= 1.05)\n", blocks, write_block, write_floor, write_block / write_floor
    printf "  project read-back: %d blocks, %.4f s/block   floor %.4f s   ratio %.3f   (goal <= 1.05)\n", blocks, read_block, read_floor, read_block / read_floor
    printf "  busflash-cli CPU:  %.2f s user + %.2f s system over %.2f s wall = %.2f %%   (goal <= 5 %%)\n", t[2], t[3], t[1], cpu
  }' "$work/lines"
}

bench usb-can ""
bench slcan "slcan:" --protocol slcan

# bench_search: a converter at 62500 bit/s, the third rate of the usual
# order; two updates in a row with index 0, and a state folder of their own
# that is empty before the first (the transfer runs remembered their port).
bench_search() {
local work="$top/search"
mkdir -p "$work"
cp "$top/bank1.bin" "$work/bank1.bin"
start_sim "$work" --can-rate 62500
echo "search: two updates of the converter at 62500 bit/s with index 0 on $terminal (about a minute)..."
local run
for run in first second; do
  local start=$EPOCHREALTIME
  stamp_lines "$work"
  rc=0
  XDG_STATE_HOME="$work/state" "$cli" "$terminal" 0 NO NO PW NO "$work/no-firmware" "$work/bank1.bin" \
    >"$work/status" 2>"$work/cli.err" || rc=$?
  wait "$reader_pid" || true
  reader_pid=""
  [ "$rc" -eq 0 ] || fail_run "$work" "$rc"
  local tried
  tried=$(grep -c 'search: trying' "$work/cli.err" || true)
  awk -v start="$start" -v run="$run" -v tried="$tried" '
    / INIT: OK / && !found { found = $1 }
    END {
      if (!found) { print "bench-update.sh: no INIT: OK line"; exit 1 }
      printf "  %-6s run: converter found after %.2f s, %d bit rate(s) tried\n", run, found - start, tried
    }' "$work/lines"
done
stop_sim
echo "  (goal: the second run tries one bit rate)"
}

bench_search
