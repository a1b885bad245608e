#!/usr/bin/env python3
"""The session's party packets, written from their description alone: the envelope (0xFF and the
two letters), then little-endian, unpadded fields.

"P" "d": int16 party slot, uint8 present; when present the 352-byte saved-game character record
(bytes 4-7 the creature image's offset from the payload's start, 355; bytes 8-11 its size n), the n
bytes of the image, uint16 v and v variable records of 84 bytes (a 32-byte name first), int32 t
and t bytes of biography text. n + 84 v + t + 361 bytes after the envelope.
"p" "A" / "p" "R": six (uint32 owner, int32 remote id) pairs, uint8 count, count pairs.
"O" "d": uint32 owner, int32 remote id. "p" "P": uint8 keep time stopped.

Usage: party_transfer_packets.py character HEX   (prints the decoded fields, one per line)
       party_transfer_packets.py list pA|pR OWNER:REMOTE x6 [OWNER:REMOTE ...]
       party_transfer_packets.py destroy OWNER REMOTE | closed KEEP
The encoders print the packet's bytes as lower-case hexadecimal."""
import struct
import sys


def decode_character(data):
    if data[:3] != b"\xffPd":
        raise SystemExit("not a Pd packet")
    body = data[3:]
    slot, present = struct.unpack_from("<hB", body, 0)
    out = ["slot=%d" % slot, "present=%d" % present]
    if not present:
        out.append("total=%d" % len(body))
        return out
    record = body[3:3 + 352]
    offset, size = struct.unpack_from("<II", record, 4)
    out += ["offset=%d" % offset, "size=%d" % size]
    image = body[offset:offset + size]
    out.append("image=%s" % image[:8].decode("latin-1"))
    at = offset + size
    (count,) = struct.unpack_from("<H", body, at)
    at += 2
    names = []
    for _ in range(count):
        names.append(body[at:at + 32].split(b"\0")[0].decode("latin-1"))
        at += 84
    out.append("variables=%d %s" % (count, ",".join(names)))
    (length,) = struct.unpack_from("<i", body, at)
    at += 4
    out.append("biography=%s" % body[at:at + length].decode("latin-1"))
    at += length
    out.append("rest=%d" % (len(body) - at))
    out.append("total=%d expected=%d" % (len(body), size + 84 * count + length + 361))
    return out


def pair(text):
    owner, remote = text.split(":")
    return struct.pack("<Ii", int(owner), int(remote))


def main(argv):
    kind = argv[1]
    if kind == "character":
        print("\n".join(decode_character(bytes.fromhex(argv[2]))))
        return
    if kind == "list":
        code, pairs = argv[2], argv[3:]
        packet = b"\xff" + code.encode() + b"".join(pair(p) for p in pairs[:6])
        packet += struct.pack("<B", len(pairs) - 6) + b"".join(pair(p) for p in pairs[6:])
    elif kind == "destroy":
        packet = b"\xffOd" + struct.pack("<Ii", int(argv[2]), int(argv[3]))
    elif kind == "closed":
        packet = b"\xffpP" + struct.pack("<B", int(argv[2]))
    else:
        raise SystemExit("unknown kind " + kind)
    print(packet.hex())


if __name__ == "__main__":
    main(sys.argv)
