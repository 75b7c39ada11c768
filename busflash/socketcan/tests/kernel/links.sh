# The SocketCAN layer's tests in a real kernel, where vcan0 and slcan0
# exist: the kernel's own answers to the link requests, and the channel's
# bit-rate policy and socket on slcan0.
#   links.sh SOCKETCAN_TESTS CONVERTER_SIM
. "$KERNEL_TEST_LIBRARY"
TESTS=$1
SIM=$2

step "the SocketCAN tests with vcan0 up and slcan0 from a bare slcand"
new_folder links
ip link add vcan0 type vcan
ip link set vcan0 up
start_sim --protocol slcan --verbose --can-rate 125000
attach_slcand
"$TESTS" --gtest_filter='SocketCanKernel.*:SocketCanVcan.*:SocketCanOpen.*' --gtest_brief=1 >"$dir/tests.out" 2>&1
status=$?
cat "$dir/tests.out"
expect "the tests' status" "$status" 0
expect "tests skipped" "$(grep -c '^\[  SKIPPED \]' "$dir/tests.out")" 0
detach_slcand
stop_sim
expect_in "the adapter set to 125000 bit/s and opened" "$(cat "$dir/sim.log")" "ADAPTER: S4 (125000 bit/s)
ADAPTER: O (channel open at 125000 bit/s)"
expect_in "the frame sent right after reached the adapter" "$(cat "$dir/sim.log")" "ADAPTER: T020559FF8424F4F54424F4F54"

conclude
