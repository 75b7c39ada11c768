#!/usr/bin/env bash
# The headless demo: the whole chain without hardware or a display.
#   1. a configuration "Demo_Line" in a temporary workspace (ParGen.xml and
#      the two frame lists),
#   2. its check, its 4096-byte configuration image and its GSD file
#      (marlith-cli),
#   3. a demo firmware file made up here (demo-firmware.bin, pattern bytes),
#   4. converter-sim as the USB-to-CAN adapter with a converter behind it,
#   5. busflash-cli writing firmware and configuration, reading both back and
#      comparing (FW FR PW PR), printing the status rows;
#   6. steps 4 and 5 again with converter-sim as an slcan adapter.
# Every pause of the update runs at a tenth of its real length
# (--time-scale 0.1), which the simulator keeps up with; a real adapter needs
# the real timing.
# Usage: scripts/demo.sh [BUILD_FOLDER]    (default: build)
#        DEMO_KEEP=1 scripts/demo.sh ...   keeps the temporary workspace
set -euo pipefail
# A build folder given on the command line is taken from where the demo was
# started; the default is the repository's build/.
build="${1:+$(realpath -m "$1")}"
cd "$(dirname "$0")/.."
build="${build:-build}"
bin="$build/bin"
time_scale=0.1

for tool in marlith-cli busflash-cli converter-sim; do
  if [ ! -x "$bin/$tool" ]; then
    echo "demo: $bin/$tool is missing; build first: cmake --build $build" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/marlith-demo.XXXXXX")"
sim_pid=""
finish() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  if [ "${DEMO_KEEP:-0}" = "1" ]; then
    echo "The demo's workspace stays in $work"
  else
    rm -rf "$work"
  fi
}
trap finish EXIT

step() { printf '\n== %s\n' "$*"; }

workspace="$work/workspace"
config="$workspace/PROJECTS/Demo_Line"
mkdir -p "$workspace/MASTER" "$workspace/LANGUAGE" "$config/bin"

step "Configuration $config"
# CAN at 250 kbit/s (code 6), PROFIBUS station 12, one GSD module per frame.
printf '%s' '<Par_Gen><CAN_BAUDRATE>6</CAN_BAUDRATE><PROFIBUS_ID_Device>12</PROFIBUS_ID_Device><PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping></Par_Gen><!--SW_VERSION = 1.000-->' \
  >"$config/ParGen.xml"
printf '%s' '<Receive_Frames><row COBID="0x181" CAN_Type="2.0A (11 bits)" Dim="8" SWAP="0x00" TimeOut="500" Mnemonic="Drive 1 status"/><row COBID="0x182" CAN_Type="2.0A (11 bits)" Dim="4" SWAP="0x00" TimeOut="500" Mnemonic="Drive 2 status"/><row COBID="0x18FF0001" CAN_Type="2.0B (29 bits)" Dim="2" SWAP="0x01" TimeOut="1000" Mnemonic="Temperature"/></Receive_Frames><!--SW_VERSION = 1.000-->' \
  >"$config/CAN_Rec_Frames.xml"
printf '%s' '<Transmit_Frames><row COBID="0x201" CAN_Type="2.0A (11 bits)" Dim="8" SWAP="0x00" OnChange="Y" OnTimer="N" Time="0" Mnemonic="Drive 1 set-point"/><row COBID="0x18EF0010" CAN_Type="2.0B (29 bits)" Dim="2" SWAP="0x00" OnChange="Y" OnTimer="Y" Time="250" Mnemonic="Valve outputs"/></Transmit_Frames><!--SW_VERSION = 1.000-->' \
  >"$config/CAN_Send_Frames.xml"
ls -l "$config"

step "Check (marlith-cli check)"
"$bin/marlith-cli" check "$config"
echo "every file passed"

step "Configuration image (marlith-cli image)"
"$bin/marlith-cli" image "$config" -o "$config/bin/bank1.bin"
ls -l "$config/bin/bank1.bin"

step "GSD file (marlith-cli gsd)"
gsd="$work/Demo_Line.gsd"
"$bin/marlith-cli" gsd "$config" -o "$gsd"
head -n 12 "$gsd" | tr -d '\r'
echo "... ($(wc -l <"$gsd") lines in $gsd)"

step "Demo firmware file"
# Made-up pattern bytes: the converter simulator stores whatever it gets.
firmware="$workspace/MASTER/demo-firmware.bin"
pattern=""
for ((i = 0; i < 256; i++)); do pattern+="$(printf '\\%03o' $(((i * 37 + 11) % 256)))"; done
: >"$firmware"
for ((k = 0; k < 16; k++)); do printf "$pattern" >>"$firmware"; done
ls -l "$firmware"

# update PROTOCOL PORT_PREFIX: one simulated converter, one update.
update() {
local protocol=$1 prefix=$2
step "Converter simulator (converter-sim --protocol $protocol)"
exec {sim_out}< <(exec "$bin/converter-sim" --protocol "$protocol" --can-rate 250000 --quiet \
  --memory-out "$work/converter-$protocol.txt" 2>"$work/converter-sim-$protocol.log")
sim_pid=$!
if ! read -r -t 10 -u "$sim_out" terminal; then
  echo "demo: converter-sim gave no terminal; its log:" >&2
  cat "$work/converter-sim-$protocol.log" >&2
  exit 1
fi
echo "$protocol adapter on $terminal (converter at 250000 bit/s)"

step "Update (busflash-cli --time-scale $time_scale $prefix$terminal 8 FW FR PW PR ...)"
started=$SECONDS
set +e
"$bin/busflash-cli" --time-scale "$time_scale" "$prefix$terminal" 8 FW FR PW PR "$firmware" "$config/bin/bank1.bin"
status=$?
set -e
echo "busflash-cli ended with exit code $status after $((SECONDS - started)) s"

kill -TERM "$sim_pid" 2>/dev/null || true
wait "$sim_pid" || true
sim_pid=""
exec {sim_out}<&-

step "What the simulated converter holds"
grep -E '^(state|go_to_application|firmware_info_written|firmware_start|firmware_end|written|violations) ' \
  "$work/converter-$protocol.txt" || true
left=$(find "$work" -name '*.b79' | wc -l)
echo "read-back copies left behind: $left"
if [ "$status" -ne 0 ] || [ "$left" -ne 0 ]; then
  echo "Demo FAILED over $protocol: busflash-cli exit code $status (see busflash-cli --help for the codes)." >&2
  exit 1
fi
}

# The USB-CAN adapter's wire, then an slcan adapter's.
update usb-can ""
update slcan "slcan:"

echo
echo "Demo finished: over both adapters, firmware and configuration written, read back equal, converter back in its application."
