#!/usr/bin/env python3
"""The session's two rest packets, written from their description alone: the envelope (0xFF and
the two letters), then little-endian, unpadded fields. "R" "r" (client to host): heal per rest
int32, at an inn byte, show byte, price per rest int32. "R" "A" (host to clients): the dream byte,
then the same four fields.

Usage: rest_packets.py request HEAL INN SHOW PRICE | notice DREAM HEAL INN SHOW PRICE
Prints the packet's bytes as lower-case hexadecimal."""
import struct
import sys


def request(heal, inn, show, price):
    return b"\xffRr" + struct.pack("<iBBi", heal, inn, show, price)


def notice(dream, heal, inn, show, price):
    return b"\xffRA" + struct.pack("<BiBBi", dream, heal, inn, show, price)


def main(argv):
    kind, values = argv[1], [int(v) for v in argv[2:]]
    packet = request(*values) if kind == "request" else notice(*values)
    print(packet.hex())


if __name__ == "__main__":
    main(sys.argv)
