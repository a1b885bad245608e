#!/usr/bin/env python3
"""The session's object hand-over packets, written from their description alone: the envelope
(0xFF and the two letters), then little-endian, unpadded fields. "O" "c" (client to host): the old
owner uint32, the remote id int32, the new owner uint32, the object's id on the new owner int32.
"M" "a" (host to all): the lobby flag byte. "O" "P" (host to all): nothing after the envelope.

Usage: owner_change_packets.py change OWNER REMOTE NEWOWNER OBJECT | lobby FLAG | purge
Prints the packet's bytes as lower-case hexadecimal."""
import struct
import sys


def change(owner, remote, new_owner, object_id):
    return b"\xffOc" + struct.pack("<IiIi", owner, remote, new_owner, object_id)


def lobby(flag):
    return b"\xffMa" + struct.pack("<B", flag)


def purge():
    return b"\xffOP"


def main(argv):
    kind, values = argv[1], [int(v) for v in argv[2:]]
    packet = {"change": change, "lobby": lobby, "purge": purge}[kind](*values)
    print(packet.hex())


if __name__ == "__main__":
    main(sys.argv)
