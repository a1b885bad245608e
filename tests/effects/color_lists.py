#!/usr/bin/env python3
"""Independent reader of a creature's two colour lists as the engine writes them: the colour-range
list (2-byte records: range, colour index) and the colour-effect list (12-byte records: kind, range,
two zero bytes, the 32-bit colour little-endian, amount, three zero bytes).

  color_lists.py ranges|effects FILE

Prints one record a line ("range colour", or "kind range colour-in-hex amount"); a file that is not
a whole number of records, or whose padding bytes are not zero, is refused with exit status 1.
"""
import struct
import sys


def read(kind, data):
    size = 2 if kind == 'ranges' else 12
    if len(data) % size != 0:
        raise ValueError('%d bytes are not a whole number of %d-byte records' % (len(data), size))
    lines = []
    for at in range(0, len(data), size):
        if kind == 'ranges':
            lines.append('%d %d' % (data[at], data[at + 1]))
            continue
        record_kind, colour_range, pad1, colour, amount, pad2 = struct.unpack_from('<BBHIB3s', data, at)
        if pad1 != 0 or pad2 != b'\0\0\0':
            raise ValueError('record at byte %d: padding not zero' % at)
        lines.append('%d %d %06x %d' % (record_kind, colour_range, colour, amount))
    return lines


if __name__ == '__main__':
    try:
        with open(sys.argv[2], 'rb') as f:
            print('\n'.join(read(sys.argv[1], f.read())))
    except ValueError as error:
        print(error)
        sys.exit(1)
