# busflash-cli on vcan0 in a real kernel, with converter-sim's converter on
# the same interface: a whole update, also with single requests whose reply
# is lost or spoilt; nobody there; interfaces that are no CAN interface or
# do not exist; and a user without CAP_NET_ADMIN, for whom vcan works as it
# is.
#   vcan.sh BUSFLASH_CLI CONVERTER_SIM
. "$KERNEL_TEST_LIBRARY"
CLI=$1
SIM=$2

# Made down, as `ip link add` leaves it: the update brings it up.
ip link add vcan0 type vcan

step "a whole update on vcan0, which starts down"
new_folder whole
start_sim --can vcan0
expect "the simulator's port argument" "$port" can:vcan0
run_cli can:vcan0 8 FW FR PW PR "$firmware" "$project"
stop_sim
expect_whole_update
expect "warnings about the bit rate" "$(count_lines "$cli_err" "warning:")" 1
expect_in "the warning" "$cli_err" "vcan0: the bit rate of this interface cannot be set; it is used at the rate it has"
expect_in "vcan0 left up" "$(ip link show vcan0)" ",UP"

step "a spoilt protection reply and a lost acknowledgement of the firmware information are asked again"
new_folder single
# 1000 bytes of firmware are 16 blocks: the information is write 17.
start_sim --can vcan0 --corrupt-reply read:1 --drop-reply write:17
run_cli --max-tries 3 can:vcan0 8 FW FR PW PR "$firmware" "$project"
stop_sim
expect_whole_update
expect_in "the protection reply spoilt" "$(cat "$dir/sim.log")" "FAULT: reply to read #1 corrupted"
expect_in "the acknowledgement lost" "$(cat "$dir/sim.log")" "FAULT: reply to write #17 dropped"

step "nobody on vcan0: not found, at once, one warning"
new_folder nobody
run_cli can:vcan0 8 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 4
expect_last_row "INIT: Device Not Found | FIRMWARE: PROTECTION | PROJECT: PROTECTION"
expect "warnings about the bit rate" "$(count_lines "$cli_err" "warning:")" 1
# One attempt at the given rate, no search: a hang would end in timeout's
# status above.
expect "search lines" "$(count_lines "$cli_err" "trying")" 0

step "lo is no CAN interface: refused by name, left alone"
new_folder lo
lo_before=$(ip -d link show lo)
run_cli can:lo 8 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 3
expect "the one error line" "$cli_err" "busflash-cli: lo is not a CAN interface"
expect "lo unchanged" "$(ip -d link show lo)" "$lo_before"

step "an interface that does not exist"
new_folder missing
run_cli can:nosuch0 8 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 3
expect "the one error line" "$cli_err" "busflash-cli: no CAN interface nosuch0"

step "a user without CAP_NET_ADMIN updates through vcan0, which has no rate to set"
# The files lie in a folder the user may use, on the kernel's own file
# system.
new_folder user "$TMPDIR"
chmod 1777 "$dir"
start_sim --can vcan0
run_cli --as-nobody can:vcan0 8 FW FR PW PR "$firmware" "$project"
stop_sim
expect_whole_update
expect "warnings about the bit rate" "$(count_lines "$cli_err" "warning:")" 1

step "a user without CAP_NET_ADMIN on vcan0 while it is down"
new_folder user-down
ip link set vcan0 down
run_cli --as-nobody can:vcan0 8 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 3
expect_in "names the interface" "$cli_err" "bringing vcan0 up"
expect_in "names the right" "$cli_err" "CAP_NET_ADMIN"
expect_in "says how to bring it up" "$cli_err" "sudo ip link set vcan0 up"
expect_not_in "vcan0 left down" "$(ip link show vcan0)" ",UP"

conclude
