#!/usr/bin/env python3
"""What an independent CAN database library (canmatrix) reads in the DBC
files that marlith-cli writes, and what marlith-cli makes of the files it
writes. Usage: canmatrix_check.py MARLITH_CLI DATA_FOLDER. Exits 77 (skipped)
when canmatrix is not installed."""
import os
import subprocess
import sys
import tempfile
import warnings

warnings.simplefilter("ignore")
try:
    import canmatrix
    import canmatrix.formats
except ImportError:
    print("canmatrix is not installed (Debian: python3-canmatrix): skipped")
    sys.exit(77)

CLI, DATA = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


def run(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def load(path):
    # canmatrix prints which optional formats it lacks; only the file counts.
    return canmatrix.formats.loadp_flat(path)


def export_is_read_as_written(work):
    out = os.path.join(work, "line.dbc")
    code, _, err = run("dbc", os.path.join(DATA, "line"), "-o", out, "--node", "Gateway")
    check(code == 0, "dbc exits 0 " + err)
    db = load(out)
    check([e.name for e in db.ecus] == ["Gateway"], "the converter is the only node")
    # name: (identifier, extended, length, sent by the converter, cycle time, first PROFIBUS byte)
    expected = {
        "Drive_status": (0x181, False, 8, False, 0, "PB_IN_0"),
        "RX_18FF0001": (0x18FF0001, True, 4, False, 0, "PB_IN_8"),
        "Drive_status_2": (0x123, False, 2, False, 0, "PB_IN_12"),
        "Set_point": (0x201, False, 3, True, 0, "PB_OUT_0"),
        "TX_18EF0010": (0x18EF0010, True, 2, True, 100, "PB_OUT_3"),
    }
    check(sorted(f.name for f in db.frames) == sorted(expected), "one message per frame, names unique")
    for frame in db.frames:
        if frame.name not in expected:
            continue
        ident, extended, size, sent, cycle, first = expected[frame.name]
        check(frame.arbitration_id.id == ident, frame.name + " identifier")
        check(frame.arbitration_id.extended == extended, frame.name + " extended flag")
        check(frame.size == size, frame.name + " length")
        check(frame.transmitters == (["Gateway"] if sent else []), frame.name + " transmitter")
        check(int(frame.cycle_time or 0) == cycle, frame.name + " cycle time")
        signals = sorted(frame.signals, key=lambda s: s.start_bit)
        check(len(signals) == size, frame.name + " one signal per byte")
        check(signals[0].name == first, frame.name + " first signal " + signals[0].name)
        for byte, signal in enumerate(signals):
            inside = signal.start_bit == 8 * byte and signal.size == 8 and signal.is_little_endian
            check(inside, frame.name + " " + signal.name + " is data byte " + str(byte + 1))
            check(signal.receivers == ([] if sent else ["Gateway"]), frame.name + " " + signal.name + " receiver")
    comment = next(f for f in db.frames if f.name == "RX_18FF0001").comment
    check(comment == 'Temperatures & "levels"', "a mnemonic that is no name stays as the comment")


with tempfile.TemporaryDirectory() as work:
    export_is_read_as_written(work)

print("canmatrix check: " + ("all passed" if not failures else f"{len(failures)} failed"))
sys.exit(1 if failures else 0)
