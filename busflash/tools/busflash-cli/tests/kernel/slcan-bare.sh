# busflash-cli on slcan0 attached by a bare slcand (no -o, -c, -s: the
# adapter's channel is closed, slcan0 is down and knows no rate), with
# converter-sim speaking slcan on a pseudo-terminal inside the kernel: a
# search, a protection word refused, lost replies, and the adapter unplugged
# in the middle of a transfer.
#   slcan-bare.sh BUSFLASH_CLI CONVERTER_SIM
. "$KERNEL_TEST_LIBRARY"
CLI=$1
SIM=$2

step "a search finds the converter at 100000 bit/s, passing 62500 over once"
new_folder search
start_sim --protocol slcan --can-rate 100000
attach_slcand
run_cli can:slcan0 0 NO NO PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 0
expect_last_row "INIT: OK | FIRMWARE: Not Used | PROJECT: OK"
expect "the line for 62500 bit/s" "$(grep -F 62500 <<<"$cli_err")" "busflash-cli: search: 62500 bit/s cannot be set \
on slcan0 (it takes 10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000 and 1000000 bit/s); passed over"
expect_in "the first rate tried" "$cli_err" "trying 20000 bit/s (7 more bit rates after this one)"
expect "rates tried" "$(count_lines "$cli_err" "trying")" 3
expect "lines on stderr" "$(wc -l <<<"$cli_err")" 4
expect_in "slcan0 brought up" "$(ip link show slcan0)" ",UP"
detach_slcand
stop_sim
expect_dump project "$project"
expect "the converter's state" "$(memory state)" application
expect "boot entries" "$(memory boot_entries)" 1
expect "the simulator's verdict" "$sim_status" 0

step "a protection word refused"
new_folder protection
start_sim --protocol slcan --protection 0x1234
attach_slcand
run_cli can:slcan0 8 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 5
expect_last_row "INIT: PROTECTION | FIRMWARE: PROTECTION | PROJECT: PROTECTION"
detach_slcand
stop_sim
expect "write requests" "$(memory write_requests)" 0
expect "the simulator's verdict" "$sim_status" 0

step "lost and corrupted replies are asked for again"
new_folder lost
start_sim --protocol slcan --drop-reply write:3 --drop-count 2 --drop-reply read:20 --corrupt-reply read:5 \
  --corrupt-reply write:30
attach_slcand
run_cli --max-tries 3 can:slcan0 8 FW FR PW PR "$firmware" "$project"
detach_slcand
stop_sim
expect_whole_update
expect_in "a reply was corrupted" "$(cat "$dir/sim.log")" "FAULT: reply to write #30 corrupted"

step "the adapter unplugged in the middle of the firmware"
new_folder unplugged
start_sim --protocol slcan --hangup-after 5
attach_slcand
run_cli --max-tries 0 can:slcan0 8 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 7
expect_last_row "INIT: OK | FIRMWARE: Error | PROJECT: Waiting..."
expect_in "says the interface is gone" "$cli_err" "slcan0 is gone"
# Ended by the lost port, not by a block tried again and again (there is
# no limit of tries here): a hang would end in timeout's status above.
expect_not_in "ended by the lost port" "$cli_err" "times in a row"
wait_for "the kernel to remove slcan0" interface_gone slcan0
detach_slcand
end_sim
expect "read-back files left" "$(find "$dir" -name '*.b79' | wc -l)" 0

conclude
