#!/usr/bin/env python3
"""An independent reader of a saved game's folder, written from the save formats' descriptions.

  save_folder.py folder [portraits-folder]
      One line per finding: "file NAME", "record NAME.EXT SIZE" for each record of VASTEL.SAV
      (inflated and checked against its stated size), "bitmap NAME WIDTH HEIGHT BITS" for each BMP,
      and with a portraits folder "portrait NAME SAME-AS" naming the bitmap of that folder whose
      bytes PORTRTn.bmp repeats ("-" for none).
  save_folder.py zip archive
      "entry NAME SIZE" for each member of a ZIP archive (Python's zipfile).
"""
import os
import struct
import sys
import zipfile
import zlib


def read_save_set(path):
    data = open(path, 'rb').read()
    if data[:8].upper() != b'SAV V1.0':
        raise SystemExit('%s: no save-set signature' % path)
    offset, records = 8, []
    while offset < len(data):
        if offset + 4 > len(data):
            raise SystemExit('%s: record at %d is cut short' % (path, offset))
        (length,) = struct.unpack_from('<I', data, offset)
        offset += 4
        name = data[offset:offset + length]
        if len(name) != length or length == 0 or name[-1] != 0:
            raise SystemExit('%s: name at %d is cut short' % (path, offset))
        offset += length
        plain, packed = struct.unpack_from('<II', data, offset)
        offset += 8
        body = data[offset:offset + packed]
        if len(body) != packed:
            raise SystemExit('%s: data of %s is cut short' % (path, name))
        offset += packed
        inflated = zlib.decompress(body)
        if len(inflated) != plain:
            raise SystemExit('%s: %s inflates to %d, not %d' % (path, name, len(inflated), plain))
        records.append((name[:-1].decode('ascii'), plain))
    return records


def bitmap_header(path):
    data = open(path, 'rb').read()
    if data[:2] != b'BM' or len(data) < 54:
        raise SystemExit('%s: no bitmap' % path)
    pixels, header = struct.unpack_from('<II', data, 10)
    width, height, planes, bits = struct.unpack_from('<iiHH', data, 18)
    row = (width * bits + 31) // 32 * 4
    if header < 40 or pixels + row * abs(height) > len(data):
        raise SystemExit('%s: pixels cut short' % path)
    return width, height, bits


def main():
    if len(sys.argv) == 3 and sys.argv[1] == 'zip':
        with zipfile.ZipFile(sys.argv[2]) as archive:
            for info in archive.infolist():
                archive.read(info.filename)
                print('entry %s %d' % (info.filename, info.file_size))
        return
    folder = sys.argv[1]
    names = sorted(os.listdir(folder))
    for name in names:
        print('file %s' % name)
    for name in names:
        path = os.path.join(folder, name)
        if name.upper() == 'VASTEL.SAV':
            for record, size in read_save_set(path):
                print('record %s %d' % (record, size))
        elif name.lower().endswith('.bmp'):
            print('bitmap %s %d %d %d' % ((name,) + bitmap_header(path)))
    if len(sys.argv) > 2:
        others = sys.argv[2]
        known = {}
        for other in sorted(os.listdir(others)):
            if other.lower().endswith('.bmp'):
                known.setdefault(open(os.path.join(others, other), 'rb').read(), other)
        for name in names:
            if name.upper().startswith('PORTRT'):
                same = known.get(open(os.path.join(folder, name), 'rb').read(), '-')
                print('portrait %s %s' % (name, same))


if __name__ == '__main__':
    main()
