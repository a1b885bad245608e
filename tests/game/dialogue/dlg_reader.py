#!/usr/bin/env python3
"""An independent reader of the dialogue resource.

  dlg_reader.py dump FILE   prints every part, one line each:
                            "flags=N", then "state I text=N first=N count=N trigger=N",
                            "transition I flags=N text=N journal=N trigger=N action=N next=NAME state=N",
                            and "<table> I <text as hex>" for the tables state_trigger,
                            transition_trigger and action
"""
import struct
import sys

STATE = 16
TRANSITION = 32
ENTRY = 8


def dump(data):
    signature, version = struct.unpack_from("<4s4s", data, 0)
    if signature != b"DLG " or version != b"V1.0":
        raise SystemExit("not a DLG V1.0 dialogue")
    (states, state_offset, transitions, transition_offset, state_trigger_offset, state_triggers,
     transition_trigger_offset, transition_triggers, action_offset, actions) = struct.unpack_from("<10I", data, 8)
    # The flags word exists only when the state table leaves room for it.
    flags = struct.unpack_from("<I", data, 48)[0] if state_offset >= 52 and len(data) >= 52 else 0
    lines = ["flags=%d" % flags]
    for i in range(states):
        text, first, count, trigger = struct.unpack_from("<4I", data, state_offset + i * STATE)
        lines.append("state %d text=%d first=%d count=%d trigger=%d" % (i, text, first, count, trigger))
    for i in range(transitions):
        at = transition_offset + i * TRANSITION
        tflags, text, journal, trigger, action = struct.unpack_from("<5I", data, at)
        name = struct.unpack_from("<8s", data, at + 20)[0].split(b"\0", 1)[0].decode("latin-1")
        state = struct.unpack_from("<I", data, at + 28)[0]
        lines.append("transition %d flags=%d text=%d journal=%d trigger=%d action=%d next=%s state=%d"
                     % (i, tflags, text, journal, trigger, action, name, state))
    for label, offset, count in (("state_trigger", state_trigger_offset, state_triggers),
                                 ("transition_trigger", transition_trigger_offset, transition_triggers),
                                 ("action", action_offset, actions)):
        for i in range(count):
            text_offset, length = struct.unpack_from("<2I", data, offset + i * ENTRY)
            if text_offset + length > len(data):
                raise SystemExit("%s %d lies outside the data" % (label, i))
            lines.append("%s %d %s" % (label, i, data[text_offset:text_offset + length].hex()))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "dump":
        raise SystemExit(__doc__)
    with open(sys.argv[2], "rb") as f:
        sys.stdout.write(dump(f.read()))


if __name__ == "__main__":
    main()
