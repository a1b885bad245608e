#!/usr/bin/env python3
"""An independent reader of the store resource.

  store_reader.py dump FILE   prints "store type=N signature=S version=V", then one line per
                              stock entry: "entry I name=NAME count=N infinite=N flags=N
                              usage=A,B,C expiry=N"
"""
import struct
import sys

HEADER = 156


def dump(data):
    if len(data) < HEADER:
        raise SystemExit("short header")
    signature, version = struct.unpack_from("<4s4s", data, 0)
    if signature not in (b"STOR", b"STOO") or version not in (b"V1.0", b"V1.1"):
        raise SystemExit("not a store")
    entry_size = 28 if version == b"V1.0" else 88
    store_type = struct.unpack_from("<I", data, 0x08)[0]
    stock_offset, stock_count = struct.unpack_from("<2I", data, 0x34)
    if stock_offset + stock_count * entry_size > len(data):
        raise SystemExit("stock outside the file")
    lines = ["store type=%d signature=%s version=%s" % (store_type, signature.decode(), version.decode())]
    for i in range(stock_count):
        at = stock_offset + i * entry_size
        name = struct.unpack_from("<8s", data, at)[0].split(b"\0", 1)[0].decode("latin-1")
        expiry, u1, u2, u3, flags, count, infinite = struct.unpack_from("<4H3I", data, at + 8)
        lines.append("entry %d name=%s count=%d infinite=%d flags=%d usage=%d,%d,%d expiry=%d"
                     % (i, name, count, infinite & 1, flags, u1, u2, u3, expiry))
    return lines


def main(argv):
    if len(argv) != 3 or argv[1] != "dump":
        raise SystemExit(__doc__)
    with open(argv[2], "rb") as f:
        print("\n".join(dump(f.read())))


if __name__ == "__main__":
    main(sys.argv)
