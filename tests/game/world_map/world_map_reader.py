#!/usr/bin/env python3
"""An independent reader of the world-map resource ("WMAP" "V1.0"), written from the layout alone.

  world_map_reader.py dump FILE   prints one line for the header, then per map one line for its
                                  entry, one per area and one per link, the carried ranges as hex.
Exits 1 with a message when a table lies outside the file.
"""
import struct
import sys


def name(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def table(data, offset, count, size, what):
    if offset + count * size > len(data):
        sys.exit("%s: %d records of %d bytes at %d lie outside the file (%d bytes)" % (what, count, size, offset, len(data)))
    return [data[offset + i * size:offset + (i + 1) * size] for i in range(count)]


def dump(path):
    data = open(path, "rb").read()
    if len(data) < 16:
        sys.exit("header: the file has %d bytes" % len(data))
    signature, version, maps, map_offset = struct.unpack_from("<4s4sII", data, 0)
    print("header %s %s maps=%d at=%d" % (signature.decode("latin-1"), version.decode("latin-1"), maps, map_offset))
    for m, entry in enumerate(table(data, map_offset, maps, 184, "map entries")):
        width, height = struct.unpack_from("<II", entry, 8)
        areas, area_offset, link_offset, links = struct.unpack_from("<IIII", entry, 32)
        print("map %d width=%d height=%d areas=%d at=%d links=%d at=%d carried=%s,%s,%s" % (
            m, width, height, areas, area_offset, links, link_offset, entry[0:8].hex(), entry[16:32].hex(),
            entry[48:184].hex()))
        for a, area in enumerate(table(data, area_offset, areas, 240, "area entries")):
            flags, value, x, y, name_ref, tip_ref = struct.unpack_from("<IIiiII", area, 48)
            groups = struct.unpack_from("<8I", area, 80)
            print("area %d.%d %s/%s long=%s flags=%d value=%d x=%d y=%d strings=%d,%d A=%d+%d B=%d+%d C=%d+%d D=%d+%d "
                  "carried=%s,%s" % ((m, a, name(area[0:8]), name(area[8:16]), name(area[16:48]), flags, value, x, y,
                                      name_ref, tip_ref) + groups + (area[72:80].hex(), area[112:240].hex())))
        for l, link in enumerate(table(data, link_offset, links, 216, "link entries")):
            destination, = struct.unpack_from("<I", link, 0)
            time, second = struct.unpack_from("<II", link, 36)
            encounters = [name(link[44 + 8 * i:52 + 8 * i]) for i in range(5)]
            probability, = struct.unpack_from("<I", link, 84)
            print("link %d.%d to=%d entrance=%s time=%d second=%d encounters=%s probability=%d carried=%s" % (
                m, l, destination, name(link[4:36]), time, second, ",".join(encounters), probability,
                link[88:216].hex()))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "dump":
        sys.exit(__doc__)
    dump(sys.argv[2])
