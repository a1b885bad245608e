#!/usr/bin/env python3
"""Reads a store file on its own: its signature and version, then one line per stock entry,
"NAME COUNT". Version "V1.0" entries are 28 bytes, "V1.1" entries 88; the stock's offset and
count are the header words at 0x34 and 0x38. Exits non-zero on a file it cannot read."""
import struct
import sys


def main(path):
    data = open(path, 'rb').read()
    if len(data) < 156:
        sys.exit('%s: header cut short at byte %d' % (path, len(data)))
    signature, version = data[0:4].decode('latin-1'), data[4:8].decode('latin-1')
    sizes = {'V1.0': 28, 'V1.1': 88}
    if signature != 'STOR' or version not in sizes:
        sys.exit('%s: not a store file at byte 0' % path)
    offset, count = struct.unpack_from('<II', data, 0x34)
    size = sizes[version]
    if offset + count * size > len(data):
        sys.exit('%s: stock runs past the end at byte %d' % (path, offset))
    print(signature, version)
    for n in range(count):
        at = offset + n * size
        name = data[at:at + 8].split(b'\0')[0].decode('latin-1')
        (stock,) = struct.unpack_from('<I', data, at + 20)
        print(name, stock)


if __name__ == '__main__':
    main(sys.argv[1])
