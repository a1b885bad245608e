#!/usr/bin/env python3
"""An independent reader and writer of string-table files, for cross-checking the engine's own.

Layout (little-endian): "TLK ", a 4-byte version, a 2-byte language id, the entry count (u32), the
offset of the text area from the start of the file (u32), then 26-byte entries: flags (u16; 1 text,
2 sound, 4 tokens), the sound name (8 bytes, zero-padded), the second and the first variation value
of the sound (u32 each), the text's offset within the text area and its length in bytes (u32 each).
Texts are UTF-8 and not terminated.

  tlk_tool.py dump FILE          prints the entries as JSON
  tlk_tool.py write JSON OUTPUT  writes the entries of a JSON file: a list of objects with "text",
                                 and optionally "sound", "first", "second", "tokens"
"""

import json
import struct
import sys

HEADER = struct.Struct("<4s4sHII")
ENTRY = struct.Struct("<H8sIIII")


def read(data):
    signature, _version, language, count, text_area = HEADER.unpack_from(data, 0)
    if signature != b"TLK ":
        raise ValueError("not a string table")
    if HEADER.size + count * ENTRY.size > len(data) or text_area > len(data):
        raise ValueError("entry table or text area outside the file")
    entries = []
    for i in range(count):
        flags, sound, second, first, offset, length = ENTRY.unpack_from(
            data, HEADER.size + i * ENTRY.size)
        start = text_area + offset
        if start + length > len(data):
            raise ValueError("text of entry %d outside the file" % i)
        entries.append({
            "flags": flags,
            "sound": sound.split(b"\0", 1)[0].decode("ascii"),
            "first": first,
            "second": second,
            "text": data[start:start + length].decode("utf-8"),
        })
    return {"language": language, "entries": entries}


def write(entries, language=7):
    """Writes the texts in reverse order and shares repeated texts, so that a reader has to follow
    every offset rather than assume the layout of the engine's own writer."""
    texts = bytearray()
    placed = {}
    for entry in reversed(entries):
        raw = entry.get("text", "").encode("utf-8")
        if raw and raw not in placed:
            placed[raw] = len(texts)
            texts += raw
    text_area = HEADER.size + len(entries) * ENTRY.size + 3  # a few bytes of padding before it
    out = bytearray(HEADER.pack(b"TLK ", b"V1  ", language, len(entries), text_area))
    for entry in entries:
        raw = entry.get("text", "").encode("utf-8")
        sound = entry.get("sound", "").encode("ascii")
        flags = (1 if raw else 0) | (2 if sound else 0) | (4 if entry.get("tokens") else 0)
        out += ENTRY.pack(flags, sound[:8].ljust(8, b"\0"), entry.get("second", 0),
                          entry.get("first", 0), placed.get(raw, 0), len(raw))
    out += b"\xAA" * 3
    out += texts
    return bytes(out)


def main(argv):
    if len(argv) == 3 and argv[1] == "dump":
        with open(argv[2], "rb") as f:
            json.dump(read(f.read()), sys.stdout, ensure_ascii=False, sort_keys=True)
        return 0
    if len(argv) == 4 and argv[1] == "write":
        with open(argv[2], encoding="utf-8") as f:
            entries = json.load(f)
        with open(argv[3], "wb") as f:
            f.write(write(entries))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
