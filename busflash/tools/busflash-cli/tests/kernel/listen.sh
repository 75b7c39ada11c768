# busflash-cli listen in a real kernel: on vcan0 with can-utils' cangen as
# the other nodes and candump as an independent witness of the bus (counts,
# lengths, last data, nothing sent by the listener); a Ctrl-C; an interface
# that goes away; a user without CAP_NET_ADMIN; and slcan0 from a bare
# slcand with converter-sim's bus traffic behind it.
#   listen.sh BUSFLASH_CLI CONVERTER_SIM
. "$KERNEL_TEST_LIBRARY"
CLI=$1
SIM=$2

# start_listen ARGS...: busflash-cli listen in the background; sets
# listen_pid, and waits until it listens.
start_listen() {
  "$CLI" --time-scale "$TIME_SCALE" listen "$@" >"$dir/cli.out" 2>"$dir/cli.err" &
  listen_pid=$!
  wait_for "busflash-cli to listen" grep -q "busflash-cli: listening on" "$dir/cli.err"
}

# end_listen: waits for it; sets cli_status, cli_out and cli_err.
end_listen() {
  wait "$listen_pid"
  cli_status=$?
  cli_out=$(cat "$dir/cli.out")
  cli_err=$(cat "$dir/cli.err")
  [ -z "$cli_err" ] || sed 's/^/  stderr: /' "$dir/cli.err"
}

# The JSON entry of identifier ID (decimal) in the output, or nothing.
entry() { grep -o "{\"id\":$1,[^}]*}" <<<"$cli_out"; }
# The value of KEY in an entry.
field() { sed -n "s/.*\"$2\":\\([^,}]*\\).*/\\1/p" <<<"$1" | tr -d '"'; }
# The last frame of identifier ID (hex) candump saw: its data in hex.
last_dumped() { grep " vcan0 $1#" "$dir/candump.log" | tail -n 1 | sed 's/.*#//'; }
# The mean time from one frame of identifier ID (hex) to the next in ms, by
# candump's time stamps: cangen's gap is a sleep between sends, so the
# period it makes is longer, by as much as the kernel's timers allow.
dumped_period() {
  grep " vcan0 $1#" "$dir/candump.log" | tr -d '()' |
    awk 'NR == 1 { first = $1 } { last = $1; n++ } END { if (n > 1) printf "%.1f", (last - first) * 1000 / (n - 1) }'
}

# expect_period NAME ENTRY MS: the entry's mean period lies within 15 % of
# MS.
expect_period() {
  local got
  got=$(field "$2" period_ms)
  if awk -v got="${got:-0}" -v want="$3" 'BEGIN { d = got - want; if (d < 0) d = -d; exit !(d <= want * 0.15) }'; then
    pass "$1: period near $3 ms"
  else
    fail "$1: period ${got:-none} ms, not near $3"
  fi
}

# expect_data_frame NAME HEX_ID DECIMAL_ID EXTENDED DLC COUNT: the entry of
# a data frame cangen sent, against what candump saw of it.
expect_data_frame() {
  local heard
  heard=$(entry "$3")
  expect "$1: extended" "$(field "$heard" extended)" "$4"
  expect "$1: length" "$(field "$heard" dlc)" "$5"
  expect "$1: count" "$(field "$heard" count)" "$6"
  expect "$1: last data as candump saw it" "$(field "$heard" data)" "$(last_dumped "$2")"
  expect_period "$1" "$heard" "$(dumped_period "$2")"
}

ip link add vcan0 type vcan
ip link set vcan0 up

step "cangen's frames on vcan0: standard, extended and remote, as candump saw them"
new_folder frames
candump -L vcan0 >"$dir/candump.log" &
candump_pid=$!
start_listen can:vcan0 8 --seconds 3 --json
cangen vcan0 -g 20 -I 123 -L 8 -D i -n 50 &
first=$!
cangen vcan0 -g 50 -e -I 18FF0001 -L 3 -D i -n 20 &
second=$!
cangen vcan0 -g 100 -I 7DF -L 2 -R -n 5 &
third=$!
wait "$first" "$second" "$third"
end_listen
kill -TERM "$candump_pid"
wait "$candump_pid" 2>/dev/null
expect "exit status" "$cli_status" 0
expect_in "the interface kept its rate, with one warning" "$cli_err" \
  "vcan0: the bit rate of this interface cannot be set; it is used at the rate it has"
expect_in "the heading" "$cli_out" '{"bit_rate":250000,"seconds":3,"frames":['
expect_data_frame 0x123 123 291 false 8 50
expect_data_frame 0x18FF0001 18FF0001 419364865 true 3 20
remote=$(entry 2015)
expect "0x7DF: a remote frame" "$(field "$remote" remote)" true
expect "0x7DF: count" "$(field "$remote" count)" 5
expect "0x7DF: no data" "$(field "$remote" data)" ""
expect "entries" "$(grep -o '{"id":' <<<"$cli_out" | wc -l)" 3
expect "the frames on the bus: cangen's alone, the listener sent none" "$(wc -l <"$dir/candump.log")" 75

step "Ctrl-C ends the listening early and still prints what was heard"
new_folder interrupted
start_listen can:vcan0 8 --seconds 60 --json
cangen vcan0 -g 10 -I 42 -L 1 -D 5A -n 10
kill -INT "$listen_pid"
end_listen
expect "exit status" "$cli_status" 0
expect "0x42: count" "$(field "$(entry 66)" count)" 10
expect "0x42: data" "$(field "$(entry 66)" data)" 5A
expect_not_in "listened less than asked" "$cli_out" '"seconds":60,'

step "an interface that goes away ends the listening with the port class"
new_folder gone
ip link add vcan1 type vcan
ip link set vcan1 up
start_listen can:vcan1 8 --seconds 60
ip link del vcan1
end_listen
expect "exit status" "$cli_status" 3
expect_in "says why" "$cli_err" "busflash-cli: listening on can:vcan1 ended after"
expect_in "names the interface" "$cli_err" "vcan1 is gone or down"
expect "nothing printed" "$cli_out" ""

step "a user without CAP_NET_ADMIN listens on vcan0, which is up and has no rate to set"
new_folder user
run_cli --as-nobody listen can:vcan0 8 --seconds 1 --json
expect "exit status" "$cli_status" 0
expect "nothing heard" "$cli_out" '{"bit_rate":250000,"seconds":1,"frames":[]}'

step "slcan0 from a bare slcand: the rate set, converter-sim's bus heard through the kernel"
new_folder slcan
start_sim --protocol slcan --bus-traffic 0x123:4:20 --bus-traffic 0x18FF0001:8:50:x
attach_slcand
run_cli listen can:slcan0 8 --seconds 2 --json
expect "exit status" "$cli_status" 0
expect_in "slcan0 set to 250000 bit/s" "$(ip -d link show slcan0)" "bitrate 250000"
standard=$(entry 291)
expect "0x123: length" "$(field "$standard" dlc)" 4
count=$(field "$standard" count)
[ "${count:-0}" -ge 50 ] && pass "0x123: two seconds of frames ($count)" || fail "0x123: only ${count:-no} frames"
# Each frame carries its number among those the adapter reported, from 0;
# the kernel's slcan driver may have taken some before the listener opened
# its socket, none after.
data=$(field "$standard" data)
[ -n "$data" ] && [ $((16#$data)) -ge $((count - 1)) ] && pass "0x123: the last data counts on ($data)" ||
  fail "0x123: last data ${data:-none} for $count frames"
expect_period 0x123 "$standard" 20
expect "0x18FF0001: 29-bit" "$(field "$(entry 419364865)" extended)" true
detach_slcand
stop_sim
expect "the simulator's verdict" "$sim_status" 0
expect_not_in "no frame went out" "$(cat "$dir/sim.log")" "VIOLATION"

conclude
