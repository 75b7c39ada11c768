# busflash-cli on slcan0 in a real kernel, attached the way users attach an
# slcan adapter (slcand -o -c -s4 ...; ip link set slcan0 up), with
# converter-sim speaking slcan on a pseudo-terminal inside the kernel: a
# whole update at a known index, a rate slcan cannot take, a user without
# CAP_NET_ADMIN, and the port list.
#   slcan.sh BUSFLASH_CLI CONVERTER_SIM
. "$KERNEL_TEST_LIBRARY"
CLI=$1
SIM=$2

# bit_rate: the rate slcan0 reports now (0: none known).
bit_rate() { ip -d link show slcan0 | awk '$1 == "bitrate" { print $2; exit }'; }

step "slcand -o -c -s4, index 7 (125000 bit/s): a whole update"
new_folder whole
start_sim --protocol slcan --can-rate 125000
attach_slcand -o -c -s4
ip link set slcan0 up
expect "slcan0 knows no rate" "$(bit_rate)" 0
run_cli can:slcan0 7 FW FR PW PR "$firmware" "$project"
expect "nothing on stderr" "$cli_err" ""
expect_in "slcan0 left up" "$(ip link show slcan0)" ",UP"
expect "slcan0 left at the boot-loader's rate" "$(bit_rate)" 1000000
detach_slcand
stop_sim
expect_whole_update
expect_in "the rate set on the adapter" "$(cat "$dir/sim.log")" "ADAPTER: S4 (125000 bit/s)
ADAPTER: O (channel open at 125000 bit/s)"
expect_in "then the boot-loader's" "$(cat "$dir/sim.log")" "ADAPTER: S8 (1000000 bit/s)"

step "index 5 (62500 bit/s), which slcan cannot take: refused, nothing sent"
new_folder refused
start_sim --protocol slcan --verbose
attach_slcand -o -c -s4
ip link set slcan0 up
run_cli can:slcan0 5 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 2
expect "the one error line" "$cli_err" "busflash-cli: 62500 bit/s cannot be set on slcan0 (it takes 10000, 20000, 50000, \
100000, 125000, 250000, 500000, 800000 and 1000000 bit/s)"
expect "slcan0 unchanged" "$(bit_rate)" 0
detach_slcand
stop_sim
expect "frames sent" "$(grep -c '^ADAPTER: T' "$dir/sim.log")" 0
expect "boot entries" "$(memory boot_entries)" 0

step "a user without CAP_NET_ADMIN: told what is missing, nothing sent"
new_folder user "$TMPDIR"
chmod 1777 "$dir"
start_sim --protocol slcan --verbose
attach_slcand -o -c -s4
ip link set slcan0 up
run_cli --as-nobody can:slcan0 8 FW FR PW PR "$firmware" "$project"
expect "exit status" "$cli_status" 3
expect "one line" "$(wc -l <<<"$cli_err")" 1
expect_in "names the rate and the interface" "$cli_err" "setting 250000 bit/s on slcan0"
expect_in "names the right" "$cli_err" "(CAP_NET_ADMIN)"
expect_in "names the remedy" "$cli_err" "run the update as root, or grant it once with: sudo setcap cap_net_admin+ep $CLI"
expect "slcan0 unchanged" "$(bit_rate)" 0
expect_in "slcan0 still up" "$(ip link show slcan0)" ",UP"
detach_slcand
stop_sim
expect "frames sent" "$(grep -c '^ADAPTER: T' "$dir/sim.log")" 0
expect "boot entries" "$(memory boot_entries)" 0

step "the port list names slcan0 and vcan0"
new_folder list
start_sim --protocol slcan
attach_slcand
ip link add vcan0 type vcan
run_cli --list-ports
expect "exit status" "$cli_status" 0
expect_in "slcan0 with its description" "$cli_out" "can:slcan0  (virtual)"
expect_in "vcan0 with its description" "$cli_out" "can:vcan0  (virtual)"
detach_slcand
stop_sim

conclude
