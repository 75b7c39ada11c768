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
import xml.etree.ElementTree as ElementTree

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


def rows(folder, name):
    return [dict(row.attrib) for row in ElementTree.parse(os.path.join(folder, name)).getroot()]


def frame(name, ident, extended, size, sender, receivers, cycle=None, fd=False):
    result = canmatrix.Frame(name, arbitration_id=canmatrix.ArbitrationId(ident, extended=extended), size=size,
                             transmitters=[sender])
    result.is_fd = fd
    for byte in range(min(size, 8)):
        result.add_signal(canmatrix.Signal("S%d_%s" % (byte, name), start_bit=8 * byte, size=8,
                                           is_little_endian=True, receivers=receivers))
    if cycle is not None:
        result.cycle_time = cycle
    return result


def database(frames, nodes=("Converter", "Engine", "Dash")):
    db = canmatrix.CanMatrix()
    for node in nodes:
        db.add_ecu(canmatrix.Ecu(node))
    for f in frames:
        db.add_frame(f)
    return db


def save(db, path):
    canmatrix.formats.dumpp({"": db}, path)
    return path


def import_reads_what_canmatrix_writes(work):
    engine = frame("EngineData", 0x181, False, 8, "Engine", ["Converter", "Dash"])
    engine.add_comment('Engine data, "raw"\nsecond line')
    # Multiplexed and big-endian signals of a received message.
    engine.add_signal(canmatrix.Signal("Mux", start_bit=0, size=8, is_little_endian=True, receivers=["Converter"],
                                       multiplex="Multiplexor"))
    engine.add_signal(canmatrix.Signal("Temp", start_bit=15, size=8, is_little_endian=False,
                                       receivers=["Converter"], multiplex=0))
    db = database([
        engine,
        frame("Status", 0x18FF1234, True, 4, "Converter", ["Dash"], cycle=250),
        frame("Command", 0x201, False, 2, "Converter", ["Engine"]),
        frame("Big", 0x300, False, 64, "Engine", ["Converter"], fd=True),
        frame("DashOnly", 0x290, False, 2, "Dash", ["Engine"]),
        frame("Pedal", 0x1ABCDE, True, 3, "Dash", ["Converter"], cycle=20),
    ])
    path = save(db, os.path.join(work, "plant.dbc"))
    folder = os.path.join(work, "new", "Plant")
    code, out, err = run("import-dbc", path, "-o", folder)
    check(code == 0, "import-dbc exits 0 " + err)
    check("left out, messages of other nodes: 1" in out, "the other nodes' message is counted")
    check("Big" in out, "the CAN FD message is named")
    check(not os.path.exists(os.path.join(folder, "ParGen.xml")), "ParGen.xml is left alone")
    receive = rows(folder, "CAN_Rec_Frames.xml")
    check([(int(r["COBID"], 16), r["CAN_Type"], r["Dim"], r["TimeOut"], r["Mnemonic"]) for r in receive] ==
          [(0x181, "2.0A (11 bits)", "8", "0", "EngineData"), (0x1ABCDE, "2.0B (29 bits)", "3", "0", "Pedal")],
          "receive frames: the messages with a signal to the converter " + repr(receive))
    transmit = rows(folder, "CAN_Send_Frames.xml")
    check([(int(r["COBID"], 16), r["CAN_Type"], r["Dim"], r["OnChange"], r["OnTimer"], r["Time"], r["Mnemonic"])
           for r in transmit] ==
          [(0x18FF1234, "2.0B (29 bits)", "4", "N", "Y", "250", "Status"),
           (0x201, "2.0A (11 bits)", "2", "Y", "N", "0", "Command")],
          "transmit frames: the converter's messages, cycle times as OnTimer " + repr(transmit))
    code, out, _ = run("check", folder)
    check(code == 0 and out == "", "the imported lists pass the checks " + out)


def round_trip(work):
    first = os.path.join(work, "first.dbc")
    run("dbc", os.path.join(DATA, "line"), "-o", first, "--node", "Gateway")
    folder = os.path.join(work, "back")
    code, _, err = run("import-dbc", first, "-o", folder, "--node", "Gateway")
    check(code == 0, "export then import exits 0 " + err)
    second = os.path.join(work, "second.dbc")
    run("dbc", folder, "-o", second, "--node", "Gateway")
    messages = lambda path: sorted((f.name, f.arbitration_id.id, f.arbitration_id.extended, f.size,
                                    tuple(f.transmitters), int(f.cycle_time or 0),
                                    tuple((g.name, g.start_bit, g.size, tuple(g.receivers)) for g in f.signals))
                                   for f in load(path).frames)
    check(messages(first) == messages(second), "export, import, export gives the same messages")
    check([r["Mnemonic"] for r in rows(folder, "CAN_Rec_Frames.xml")] ==
          ["Drive_status", "RX_18FF0001", "Drive_status_2"], "message names become mnemonics")


def refusals(work):
    good = save(database([frame("A", 0x100, False, 8, "Engine", ["Converter"])]), os.path.join(work, "a.dbc"))
    lines = open(good).read().split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("BO_ "))
    lines[at] = lines[at].replace(":", "", 1)
    broken = os.path.join(work, "broken.dbc")
    open(broken, "w").write("\n".join(lines))
    cases = [
        ("a malformed line", broken, [], "line %d: expected ':'" % (at + 1)),
        ("an unknown node", good, ["--node", "Nobody"], 'names no node "Nobody"; its nodes: Converter, Engine, Dash'),
        ("31 messages for one list",
         save(database([frame("F%d" % i, 0x100 + i, False, 8, "Engine", ["Converter"]) for i in range(31)]),
              os.path.join(work, "many.dbc")), [], "31 messages for the receive list"),
    ]
    for what, path, extra, message in cases:
        folder = os.path.join(work, "refused")
        code, _, err = run("import-dbc", path, "-o", folder, *extra)
        check(code == 2 and message in err, what + " is refused with exit 2: " + err.strip())
        check(not os.path.exists(folder), what + ": nothing is written")
    folder = os.path.join(work, "kept")
    run("import-dbc", good, "-o", folder)
    before = open(os.path.join(folder, "CAN_Rec_Frames.xml")).read()
    other = save(database([frame("B", 0x200, False, 2, "Engine", ["Converter"])]), os.path.join(work, "b.dbc"))
    code, _, err = run("import-dbc", other, "-o", folder)
    check(code == 2 and "--force" in err, "lists already there need --force")
    check(open(os.path.join(folder, "CAN_Rec_Frames.xml")).read() == before, "without --force nothing changes")
    code, _, _ = run("import-dbc", other, "-o", folder, "--force")
    check(code == 0 and rows(folder, "CAN_Rec_Frames.xml")[0]["Mnemonic"] == "B", "--force replaces the lists")


with tempfile.TemporaryDirectory() as work:
    export_is_read_as_written(work)
    import_reads_what_canmatrix_writes(work)
    round_trip(work)
    refusals(work)

print("canmatrix check: " + ("all passed" if not failures else f"{len(failures)} failed"))
sys.exit(1 if failures else 0)
