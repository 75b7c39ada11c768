# The kernel scenarios' shared part, sourced by each (run-in-kernel.sh says
# where it is): converter-sim, slcand and busflash-cli started the one way,
# and checks that count what failed instead of stopping at the first.
#
# A scenario sets CLI and SIM (the programs), calls `step` before each case
# and `conclude` last; its exit status is conclude's.
set -uo pipefail

passed=0
failed=0
# Every pause of busflash-cli scaled as in the other end-to-end tests.
TIME_SCALE=${TIME_SCALE:-0.05}

step() {
  echo
  echo "== $*"
}

pass() {
  passed=$((passed + 1))
  echo "ok: $*"
}

fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
}

conclude() {
  echo
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# expect WHAT ACTUAL EXPECTED
expect() {
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: got \"$2\", expected \"$3\""; fi
}

# expect_in WHAT TEXT PART: TEXT holds PART.
expect_in() {
  case "$2" in
    *"$3"*) pass "$1" ;;
    *) fail "$1: \"$3\" not in: $2" ;;
  esac
}

# expect_not_in WHAT TEXT PART
expect_not_in() {
  case "$2" in
    *"$3"*) fail "$1: \"$3\" in: $2" ;;
    *) pass "$1" ;;
  esac
}

# wait_for WHAT COMMAND...: up to 10 s for COMMAND to succeed; for what
# gives no sign of its own (a network interface made or removed).
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  fail "waited 10 s for $what"
  return 1
}

# new_folder NAME [PARENT]: a folder of its own for the step, in the work
# folder or PARENT; the firmware and project files in it. Sets dir, firmware
# and project.
new_folder() {
  dir=${2:-$KERNEL_TEST_WORK}/$1
  mkdir -p "$dir"
  firmware=$dir/sim52830.sim
  project=$dir/bank1.bin
  head -c 1000 /dev/urandom >"$firmware"
  head -c 700 /dev/urandom >"$project"
}

# start_sim OPTIONS...: converter-sim for the step's folder, reporting its
# memory there when it ends. Sets sim_pid and port (its first line), read
# from a pipe as it is printed.
start_sim() {
  rm -f "$dir/sim.out"
  mkfifo "$dir/sim.out"
  "$SIM" --strict --reply-delay 1 --memory-out "$dir/memory" --dump-area firmware "$dir/firmware.dump" \
    --dump-area project "$dir/project.dump" "$@" >"$dir/sim.out" 2>"$dir/sim.log" &
  sim_pid=$!
  exec {sim_out}<"$dir/sim.out"
  if ! IFS= read -r -t 10 port <&"$sim_out"; then
    port=
    fail "converter-sim printed no port in 10 s"
  fi
}

# Ends converter-sim; sets sim_status (3: it saw a line or message out of
# form).
stop_sim() {
  kill -TERM "$sim_pid" 2>/dev/null
  end_sim
}

# end_sim: waits for converter-sim to end by itself; sets sim_status.
end_sim() {
  wait "$sim_pid"
  sim_status=$?
  exec {sim_out}<&-
}

interface_exists() { [ -e "/sys/class/net/$1" ]; }
interface_gone() { [ ! -e "/sys/class/net/$1" ]; }

# attach_slcand OPTIONS...: slcand on the simulator's terminal as slcan0,
# in the foreground so that the step can end it.
attach_slcand() {
  slcand -F "$@" "$port" slcan0 >"$dir/slcand.log" 2>&1 &
  slcand_pid=$!
  wait_for "slcand to make slcan0" interface_exists slcan0
}

detach_slcand() {
  kill -TERM "$slcand_pid" 2>/dev/null
  wait "$slcand_pid" 2>/dev/null
  wait_for "slcan0 to go" interface_gone slcan0
}

# run_cli [--as-nobody] ARGS...: busflash-cli with its pauses scaled; sets
# cli_status, cli_out, cli_err and cli_seconds. A run that hangs is ended
# after 120 s. Each run remembers bit rates in a state folder of its own, so
# a search never starts where an earlier step found the converter.
run_cli() {
  local user=()
  if [ "$1" = --as-nobody ]; then
    user=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all)
    shift
  fi
  local started state
  state=$(mktemp -d "$TMPDIR/state.XXXXXX")
  chmod 1777 "$state"
  started=$(date +%s)
  XDG_STATE_HOME=$state timeout 120 "${user[@]}" "$CLI" --time-scale "$TIME_SCALE" "$@" >"$dir/cli.out" \
    2>"$dir/cli.err"
  cli_status=$?
  cli_seconds=$(($(date +%s) - started))
  cli_out=$(cat "$dir/cli.out")
  cli_err=$(cat "$dir/cli.err")
  echo "busflash-cli $* -> $cli_status in ${cli_seconds} s"
  [ -z "$cli_err" ] || sed 's/^/  stderr: /' "$dir/cli.err"
}

# The value of KEY in the simulator's memory report.
memory() { awk -v key="$1" '$1 == key { print $2; exit }' "$dir/memory"; }

# The dump of AREA begins with FILE's bytes.
expect_dump() {
  if cmp -s -n "$(stat -c %s "$2")" "$dir/$1.dump" "$2"; then
    pass "the converter's $1 area holds the file"
  else
    fail "the converter's $1 area does not hold the file"
  fi
}

expect_last_row() { expect "last status row" "$(tail -n 1 "$dir/cli.out")" "$1"; }

# The lines on stderr that hold PART.
count_lines() { grep -c -F -- "$2" <<<"$1"; }

# What every whole update leaves: all rows, both areas, the firmware
# information, go-to-application, no read-back file, a simulator that saw
# nothing out of form.
expect_whole_update() {
  expect "exit status" "$cli_status" 0
  expect "status rows" "$cli_out" "INIT: Waiting... | FIRMWARE: Waiting... | PROJECT: Waiting...
INIT: OK | FIRMWARE: Waiting... | PROJECT: Waiting...
INIT: OK | FIRMWARE: Write in Progress... | PROJECT: Waiting...
INIT: OK | FIRMWARE: Read in Progress... | PROJECT: Waiting...
INIT: OK | FIRMWARE: OK | PROJECT: Waiting...
INIT: OK | FIRMWARE: OK | PROJECT: Write in Progress...
INIT: OK | FIRMWARE: OK | PROJECT: Read in Progress...
INIT: OK | FIRMWARE: OK | PROJECT: OK"
  expect_dump firmware "$firmware"
  expect_dump project "$project"
  expect "firmware information written" "$(memory firmware_info_written)" 1
  expect "firmware start" "$(memory firmware_start)" 0x00008000
  expect "firmware end" "$(memory firmware_end)" 0x000083E8
  expect "go-to-application" "$(memory go_to_application)" 1
  expect "the converter's state" "$(memory state)" application
  expect "the simulator's verdict" "$sim_status" 0
  expect "read-back files left" "$(find "$dir" -name '*.b79' | wc -l)" 0
}
