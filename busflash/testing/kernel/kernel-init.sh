#!/bin/sh
# The first process of the kernel that run-in-kernel.sh boots: mounts what
# the scenario needs, loads the CAN modules, runs the scenario and records
# its status, then powers the kernel off. The kernel passes the work folder
# in KERNEL_TEST_WORK.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
work=$KERNEL_TEST_WORK
: >"$work/booted"

finish() {
  echo "$1" >"$work/status.new" && mv "$work/status.new" "$work/status"
  sync
  poweroff -f >/dev/null 2>&1
  # Should poweroff be missing, the first process must still not end: the
  # kernel would panic instead of stopping.
  echo o >/proc/sysrq-trigger
  sleep 60
}

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /dev/pts
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
# Scratch space of the kernel's own (TMPDIR of the scenario), so that
# nothing lands in this machine's /tmp. Files that users other than root
# create must lie there: on this machine's files they would belong to root.
mkdir -p "$work/scratch"
mount -t tmpfs -o mode=1777 tmpfs "$work/scratch"
# The root here is this machine's root: whatever a program keeps in its
# home (the updater's remembered bit rates) must not land in this
# machine's /.
export HOME="$work/scratch"

modules=/usr/lib/uml/modules/$(uname -r)/kernel
for module in net/can/can.ko net/can/can-raw.ko drivers/net/can/dev/can-dev.ko drivers/net/can/vcan.ko \
  drivers/net/can/slcan/slcan.ko; do
  if [ ! -f "$modules/$module" ]; then
    echo "SKIP: the kernel $(uname -r) has no CAN module $modules/$module" >"$work/output"
    finish 77
  fi
  if ! insmod "$modules/$module" 2>>"$work/output"; then
    echo "kernel test: the module $module does not load" >>"$work/output"
    finish 1
  fi
done

bash "$work/run" >>"$work/output" 2>&1
finish $?
