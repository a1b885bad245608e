#!/usr/bin/env python3
"""Decodes a session probe's capture from the packet tables alone, independently of the engine.

Each record: byte 'S' (the probe sent it) or 'R' (it received it), channel byte, 32-bit
little-endian length, the bytes. Prints one line per received packet, and one per pause packet the
probe sent (prefixed "SENT"), and exits 1 when a packet breaks the tables: a wrong size, a type the
sender may not send, a metadata packet without a nonce or with reserved bytes past it, the
password's bytes anywhere, or a proof that is not HMAC-SHA256(nonce, password) zero-padded.

The pause packets are engine messages in data packets (0xFF, two letters, the payload):
"QA" the pause state, host only, 9 bytes: hard-paused, new state, player id (32-bit), reason,
toggle, host-lock; "QR" a client's pause request, 2 bytes: reason, wanted state.
The world map's: "ma" the host's travel order and "mQ" a client's request, both a length byte and
the area name (at most 8), the link (32-bit), a length byte and the entry name (at most 32), the
direction (16-bit), the encounter flag and the travel ticks (32-bit), names without "/", "\\",
".." or control characters; "ms" the host's map state, 9 bytes: open flag, player id, exit
direction (both 32-bit); "mc" a client's closing of its map, no payload.

The synchronisation signals: "SS", 2 bytes, the kind and the value as characters; a client's
arrival ('S', to the host) or the host's close ('C', to all), printed as "SYNC S 3".

The journal packets, the host's announcements in capitals and the clients' requests in small
letters: "jA"/"jE" an entry (J1: int32 reference, int32 chapter 0..29, int32 time, uint16 kind, 14
bytes); "jD"/"jd" done and "jR"/"jr" removed (int32 reference); "jC"/"jc" a note's new text (J2:
int32 length and the text, uint8 mask, int32 chapter, int32 reference; length + 13 bytes); "jU"/"ju"
a note (J3: int32 length and the text, uint8 kind, int32 chapter, int32 time, int32 position,
uint16 visibility, int32 reference, -1 new; length + 23 bytes).

The area-note packets, "A" and a second letter: "A2" the host's new note and "Aa" its change to
all, "A1" and "An" a client's requests of the same to the host (N: uint8 length and the area name,
at most 8 plain characters; uint16 x, uint16 y; int32 length and the text without a zero byte;
uint32 note word; int32 text reference; name length + text length + 17 bytes), printed as
"AREA_NOTE_ADDED SAMPLE 720 980 'A dry well' 0x00020001 3000004".

The weather: "Ww" the host's packed weather word to all, 2 bytes (bits 0-1 the state, 2-3 the
step's own value, 6-7 the lightning level, bit 8 building), printed as "WEATHER 1 8 192 1".

The biography packets: "bC" the host's change to all and "bc" a client's request to the host,
both uint8 party slot, int32 length and the text without a zero byte; length + 5 bytes.

The settings block: "MS" from the host, 242 bytes (integers 32-bit little-endian): from in game
(0), the lobby flag (1), the eight default permissions (2), six player entries of 20 bytes for
the host's slots 0..5 (10: the slot's player id, 0 when not connected; its eight permissions;
the player-list entry of that index; a player id to remove, always 0 from the host), the
clear-characters request (130), six ready flags (131), six statuses (137), six character owner
ids (143), the import mask (167), the shared option (168), listen to join (169), allow reform
party (170), the two values of the rejoin place (171, 175), the difficulty kind 1..7 (179), the
game options' two values (183, 187), then three texts each behind its length byte: the area name
(191, at most 8), the saved game's name (200, at most 30) and the third text (231, at most 10).
Every byte not written is zero. Printed as "SETTINGS key=value ...": permissions as eight digits,
a player entry as id:permissions:listed:remove, lists comma-separated, texts quoted.
--settings HEX decodes one block alone; --encode-settings "key=value ..." writes the block such a
line describes, in hexadecimal, the keys left out zero.

usage: decode_session_capture.py CAPTURE --from host|client [--password TEXT] [--nonce HEX]
       decode_session_capture.py --settings HEX
       decode_session_capture.py --encode-settings LINE
"""
import argparse
import ast
import re
import hashlib
import hmac
import struct
import sys

RECORD = 136
# type: (name, payload size, sender)
TYPES = {
    1: ("METADATA", RECORD, "host"),
    2: ("JOIN_REQUEST", RECORD, "client"),
    3: ("PLAYER", RECORD, "host"),
    4: ("UPDATE", RECORD, "client"),
    5: ("UPDATE_ACK", 4, "host"),
    6: ("ACCEPTED", 4, "host"),
    7: ("REFUSED", 0, "host"),
    10: ("DESTROY", 4, "both"),
}


# code: (name, payload size, sender, field layout)
PAUSE_PACKETS = {
    b"QA": ("PAUSE_STATE", 9, "host", "<BBiBBB"),
    b"QR": ("PAUSE_REQUEST", 2, "client", "<BB"),
}


WORLD_MAP_PACKETS = {
    b"ma": ("WORLD_MAP_TRAVEL", "host"),
    b"mQ": ("WORLD_MAP_REQUEST", "client"),
    b"ms": ("WORLD_MAP_STATE", "host"),
    b"mc": ("WORLD_MAP_CLOSED", "client"),
}


def plain_name(name):
    return b".." not in name and not any(c in b"/\\" or c < 0x20 or c == 0x7F for c in name)


def world_map_packet(body, sender, faults):
    """The line for a world-map packet: its fields, or its name and "cut" when they do not fit."""
    name, allowed = WORLD_MAP_PACKETS[body[1:3]]
    if sender != allowed:
        faults.append("%s from the %s" % (name, sender))
    payload = body[3:]
    if body[1:3] == b"ms":
        if len(payload) != 9:
            faults.append("%s of %d bytes" % (name, len(payload)))
            return name + " cut"
        return name + " " + " ".join(str(v) for v in struct.unpack("<Bii", payload))
    if body[1:3] == b"mc":
        if payload:
            faults.append("%s of %d bytes" % (name, len(payload)))
        return name
    try:
        at = 0
        area_length = payload[at]
        area = payload[at + 1:at + 1 + area_length]
        at += 1 + area_length
        (link,) = struct.unpack_from("<i", payload, at)
        at += 4
        entry_length = payload[at]
        entry = payload[at + 1:at + 1 + entry_length]
        at += 1 + entry_length
        direction, encounter, ticks = struct.unpack_from("<hBi", payload, at)
        at += 7
    except (IndexError, struct.error):
        faults.append("%s cut" % name)
        return name + " cut"
    if at != len(payload) or area_length > 8 or entry_length > 32 or len(entry) != entry_length:
        faults.append("%s with fields that do not fit its %d bytes" % (name, len(payload)))
    if not plain_name(area) or not plain_name(entry):
        faults.append("%s naming a path" % name)
    return "%s %s %d %s %d %d %d" % (name, area.decode("latin-1"), link, entry.decode("latin-1") or "-", direction,
                                      encounter, ticks)


def sync_packet(body, sender, faults):
    """The line for a synchronisation signal: a client's kind 'S', the host's kind 'C'."""
    if len(body) != 5:
        faults.append("SYNC of %d bytes" % (len(body) - 3))
        return "SYNC cut"
    kind, value = chr(body[3]), chr(body[4])
    if kind not in "SC" or (kind == "S") != (sender == "client"):
        faults.append("SYNC %s from the %s" % (kind, sender))
    return "SYNC %s %s" % (kind, value)


def pause_packet(body, sender, faults):
    """The line for a pause, world-map or synchronisation packet sent by the sender, or None when
    the data is something else."""
    if len(body) >= 3 and body[0] == 0xFF and body[1:3] in WORLD_MAP_PACKETS:
        return world_map_packet(body, sender, faults)
    if len(body) >= 3 and body[0] == 0xFF and body[1:3] == b"SS":
        return sync_packet(body, sender, faults)
    if len(body) < 3 or body[0] != 0xFF or body[1:3] not in PAUSE_PACKETS:
        return None
    name, size, allowed, layout = PAUSE_PACKETS[body[1:3]]
    if sender != allowed:
        faults.append("%s from the %s" % (name, sender))
    if len(body) != 3 + size:
        faults.append("%s of %d bytes" % (name, len(body) - 3))
        return name + " cut"
    return name + " " + " ".join(str(v) for v in struct.unpack_from(layout, body, 3))


def packet_entry(body, table, sender, faults):
    """The table's entry (name, allowed sender, ...) for an engine packet, a fault when the sender
    may not send it; None when the data is something else."""
    if len(body) < 3 or body[0] != 0xFF or body[1:3] not in table:
        return None
    entry = table[body[1:3]]
    if sender != entry[1]:
        faults.append("%s from the %s" % (entry[0], sender))
    return entry


JOURNAL_PACKETS = {
    b"jA": ("JOURNAL_ADDED", "host", "J1"), b"jE": ("JOURNAL_ADD_REQUEST", "client", "J1"),
    b"jD": ("JOURNAL_DONE", "host", "R"), b"jd": ("JOURNAL_DONE_REQUEST", "client", "R"),
    b"jR": ("JOURNAL_REMOVED", "host", "R"), b"jr": ("JOURNAL_REMOVE_REQUEST", "client", "R"),
    b"jC": ("JOURNAL_CHANGED", "host", "J2"), b"jc": ("JOURNAL_CHANGE_REQUEST", "client", "J2"),
    b"jU": ("JOURNAL_NOTE", "host", "J3"), b"ju": ("JOURNAL_NOTE_REQUEST", "client", "J3"),
}


def journal_packet(body, sender, faults):
    """The line for a journal packet, or None when the data is something else."""
    entry = packet_entry(body, JOURNAL_PACKETS, sender, faults)
    if entry is None:
        return None
    name, _, layout = entry
    payload = body[3:]
    try:
        if layout == "J1":
            if len(payload) != 14:
                raise ValueError("%d bytes" % len(payload))
            reference, chapter, time, kind = struct.unpack("<iiiH", payload)
            if not 0 <= chapter <= 29:
                faults.append("%s of chapter %d" % (name, chapter))
            return "%s %d %d %d %d" % (name, reference, chapter, time, kind)
        if layout == "R":
            if len(payload) != 4:
                raise ValueError("%d bytes" % len(payload))
            return "%s %d" % (name, struct.unpack("<i", payload)[0])
        (length,) = struct.unpack_from("<i", payload)
        fixed = 9 if layout == "J2" else 19
        if length < 0 or len(payload) != 4 + length + fixed:
            raise ValueError("%d bytes for a text of %d" % (len(payload), length))
        words = payload[4:4 + length].decode("utf-8", "replace")
        rest = payload[4 + length:]
        if layout == "J2":
            mask, chapter, reference = struct.unpack("<Bii", rest)
            return "%s %r %d %d %d" % (name, words, mask, chapter, reference)
        kind, chapter, time, position, visibility, reference = struct.unpack("<BiiiHi", rest)
        return "%s %r %d %d %d %d %d %d" % (name, words, kind, chapter, time, position, visibility, reference)
    except (ValueError, struct.error) as error:
        faults.append("%s: %s" % (name, error))
        return name + " cut"


NOTE_PACKETS = {
    b"A2": ("AREA_NOTE_ADDED", "host"), b"Aa": ("AREA_NOTE_CHANGED", "host"),
    b"A1": ("AREA_NOTE_REQUEST", "client"), b"An": ("AREA_NOTE_CHANGE_REQUEST", "client"),
}


def note_packet(body, sender, faults):
    """The line for an area-note packet, or None when the data is something else."""
    entry = packet_entry(body, NOTE_PACKETS, sender, faults)
    if entry is None:
        return None
    name = entry[0]
    payload = body[3:]
    try:
        area_length = payload[0]
        area = payload[1:1 + area_length]
        at = 1 + area_length
        x, y, length = struct.unpack_from("<HHi", payload, at)
        at += 8
        if length < 0 or at + length + 8 != len(payload):
            raise ValueError("%d bytes for a text of %d" % (len(payload), length))
        words = payload[at:at + length]
        word, reference = struct.unpack_from("<Ii", payload, at + length)
    except (IndexError, struct.error, ValueError) as error:
        faults.append("%s cut: %s" % (name, error))
        return name + " cut"
    if not 1 <= area_length <= 8 or len(area) != area_length or not plain_name(area) or b"." in area:
        faults.append("%s naming no area" % name)
    if b"\0" in words:
        faults.append("%s with a zero in its text" % name)
    return "%s %s %d %d %r 0x%08X %d" % (name, area.decode("latin-1"), x, y, words.decode("utf-8", "replace"), word,
                                          reference)


WEATHER_PACKETS = {b"Ww": ("WEATHER", "host")}


def weather_packet(body, sender, faults):
    """The line for the host's weather word, or None when the data is something else."""
    entry = packet_entry(body, WEATHER_PACKETS, sender, faults)
    if entry is None:
        return None
    if len(body) != 5:
        faults.append("WEATHER of %d bytes" % (len(body) - 3))
        return "WEATHER cut"
    (word,) = struct.unpack_from("<H", body, 3)
    if word & ~0x1CF:
        faults.append("WEATHER with unknown bits 0x%04X" % (word & ~0x1CF))
    return "WEATHER %d %d %d %d" % (word & 3, word & 0x0C, word & 0xC0, word >> 8 & 1)


BIOGRAPHY_PACKETS = {b"bC": ("BIOGRAPHY", "host"), b"bc": ("BIOGRAPHY_REQUEST", "client")}


def biography_packet(body, sender, faults):
    """The line for a biography packet, or None when the data is something else."""
    entry = packet_entry(body, BIOGRAPHY_PACKETS, sender, faults)
    if entry is None:
        return None
    name = entry[0]
    payload = body[3:]
    if len(payload) < 5:
        faults.append("%s of %d bytes" % (name, len(payload)))
        return name + " cut"
    slot, length = struct.unpack_from("<Bi", payload)
    words = payload[5:]
    if length < 0 or len(words) != length or b"\0" in words:
        faults.append("%s of %d bytes for a text of %d" % (name, len(payload), length))
        return name + " cut"
    return "%s %d %r" % (name, slot, words.decode("utf-8", "replace"))


SETTINGS_SIZE = 242
# The three texts: offset of the length byte and the field's size.
SETTINGS_TEXTS = (("area", 191, 8), ("name", 200, 30), ("third", 231, 10))


def decode_settings(block, faults):
    """The line for a settings block, from the offsets of its table alone."""
    if len(block) != SETTINGS_SIZE:
        faults.append("SETTINGS of %d bytes" % len(block))
        return "SETTINGS cut"
    digits = lambda field: "".join(str(b) for b in field)
    words = ["from_in_game=%d" % block[0], "lobby=%d" % block[1], "defaults=%s" % digits(block[2:10])]
    players = []
    for slot in range(6):
        at = 10 + 20 * slot
        (player,) = struct.unpack_from("<I", block, at)
        listed, remove = struct.unpack_from("<iI", block, at + 12)
        if remove:
            faults.append("SETTINGS naming player %d of slot %d to remove" % (remove, slot))
        players.append("%d:%s:%d:%d" % (player, digits(block[at + 4:at + 12]), listed, remove))
    words.append("players=" + ",".join(players))
    words.append("clear=%d" % block[130])
    words.append("ready=" + digits(block[131:137]))
    words.append("status=" + digits(block[137:143]))
    words.append("owners=" + ",".join(str(v) for v in struct.unpack_from("<6i", block, 143)))
    words.append("import=%d shared=%d listen=%d reform=%d" % tuple(block[167:171]))
    first, second, kind, option_first, option_second = struct.unpack_from("<5i", block, 171)
    if not 1 <= kind <= 7:
        faults.append("SETTINGS of difficulty kind %d" % kind)
    words.append("place=%d,%d kind=%d options=%d,%d" % (first, second, kind, option_first, option_second))
    for name, at, size in SETTINGS_TEXTS:
        length = block[at]
        if length > size:
            faults.append("SETTINGS with a %s of %d bytes in a field of %d" % (name, length, size))
            length = size
        if any(block[at + 1 + length:at + 1 + size]):
            faults.append("SETTINGS with bytes past its %s" % name)
        words.append("%s=%r" % (name, block[at + 1:at + 1 + length].decode("utf-8", "replace")))
    return "SETTINGS " + " ".join(words)


def encode_settings(line):
    """The block a decoded line describes; keys left out are zero."""
    block = bytearray(SETTINGS_SIZE)
    fields = dict(re.findall(r"(\w+)=('(?:[^'\\]|\\.)*'|\S+)", line))
    number = lambda key: int(fields.get(key, "0"))
    pairs = lambda key, count: [int(v) for v in fields[key].split(",")] if key in fields else [0] * count
    block[0], block[1] = number("from_in_game"), number("lobby")
    put_digits = lambda at, text: block.__setitem__(slice(at, at + len(text)), bytes(int(c) for c in text))
    put_digits(2, fields.get("defaults", ""))
    for slot, entry in enumerate(fields["players"].split(",") if "players" in fields else []):
        player, permissions, listed, remove = entry.split(":")
        at = 10 + 20 * slot
        struct.pack_into("<I", block, at, int(player))
        put_digits(at + 4, permissions)
        struct.pack_into("<iI", block, at + 12, int(listed), int(remove))
    block[130] = number("clear")
    put_digits(131, fields.get("ready", ""))
    put_digits(137, fields.get("status", ""))
    struct.pack_into("<6i", block, 143, *pairs("owners", 6))
    block[167:171] = bytes([number("import"), number("shared"), number("listen"), number("reform")])
    first, second = pairs("place", 2)
    option_first, option_second = pairs("options", 2)
    struct.pack_into("<5i", block, 171, first, second, number("kind"), option_first, option_second)
    for name, at, size in SETTINGS_TEXTS:
        text = ast.literal_eval(fields[name]).encode("utf-8") if name in fields else b""
        # A length past the field is written as asked: the reader must cut it.
        length = int(fields.get(name + "_length", len(text)))
        block[at] = length
        block[at + 1:at + 1 + min(len(text), size)] = text[:size]
    return bytes(block)


def settings_packet(body, sender, faults):
    """The line for the host's settings block, or None when the data is something else."""
    if len(body) < 3 or body[0] != 0xFF or body[1:3] != b"MS":
        return None
    if sender != "host":
        faults.append("SETTINGS from the %s" % sender)
    return decode_settings(body[3:], faults)


def text(field):
    return field.split(b"\0", 1)[0].decode("utf-8", "replace")


def records(data):
    at = 0
    while at < len(data):
        if at + 6 > len(data):
            raise ValueError("capture cut inside a record header at %d" % at)
        direction, channel, length = struct.unpack_from("<cBI", data, at)
        at += 6
        if at + length > len(data):
            raise ValueError("capture cut inside a packet at %d" % at)
        yield direction.decode(), channel, data[at:at + length]
        at += length


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("capture", nargs="?")
    parser.add_argument("--from", dest="sender", choices=["host", "client"])
    parser.add_argument("--password", default="")
    parser.add_argument("--nonce", default="")
    parser.add_argument("--settings")
    parser.add_argument("--encode-settings", dest="encode")
    args = parser.parse_args()
    if args.encode is not None:
        print(encode_settings(args.encode).hex())
        return 0
    if args.settings is not None:
        faults = []
        print(decode_settings(bytes.fromhex(args.settings), faults))
        for fault in faults:
            print("FAULT " + fault)
        return 1 if faults else 0
    if args.capture is None or args.sender is None:
        parser.error("a capture and --from are needed")
    data = open(args.capture, "rb").read()
    secret = args.password.encode()
    faults = []
    other = "client" if args.sender == "host" else "host"
    for direction, channel, packet in records(data):
        if direction != "R":
            if channel == 0 and len(packet) >= 8:
                line = pause_packet(packet[8:], other, faults)
                if line:
                    print("SENT " + line)
            continue
        if secret and secret in packet:
            faults.append("the password's bytes in a received packet")
        if channel == 0:
            if len(packet) < 8:
                faults.append("data packet of %d bytes" % len(packet))
                continue
            sender, addressee = struct.unpack_from("<ii", packet)
            line = (pause_packet(packet[8:], args.sender, faults) or journal_packet(packet[8:], args.sender, faults) or
                    biography_packet(packet[8:], args.sender, faults) or note_packet(packet[8:], args.sender, faults) or
                    weather_packet(packet[8:], args.sender, faults) or settings_packet(packet[8:], args.sender, faults))
            print("DATA %d %d %s" % (sender, addressee, line or packet[8:].decode("utf-8", "replace")))
            continue
        if channel != 1 or len(packet) < 2:
            faults.append("packet of %d bytes on channel %d" % (len(packet), channel))
            continue
        (kind,) = struct.unpack_from("<H", packet)
        if kind not in TYPES:
            faults.append("unknown type %d" % kind)
            continue
        name, size, sender = TYPES[kind]
        if sender not in (args.sender, "both"):
            faults.append("type %d from the %s" % (kind, args.sender))
        if len(packet) != 2 + size:
            faults.append("type %d of %d bytes" % (kind, len(packet)))
            continue
        body = packet[2:]
        if kind == 1:
            nonce, rest, count = body[:32], body[32:132], struct.unpack_from("<i", body, 132)[0]
            if not any(nonce):
                faults.append("metadata without a nonce")
            if any(rest):
                faults.append("metadata with reserved bytes past the nonce")
            print("METADATA %d %s" % (count, nonce.hex()))
        elif kind in (2, 3, 4):
            value, name_field, second, flags = struct.unpack_from("<i64s64sI", body)
            if kind == 2:
                proof = second
                verdict = "unchecked"
                if args.nonce:
                    expected = hmac.new(secret, bytes.fromhex(args.nonce), hashlib.sha256).digest() + bytes(32)
                    verdict = "proof-ok" if hmac.compare_digest(expected, proof) else "proof-wrong"
                    if verdict != "proof-ok":
                        faults.append("join request whose proof does not answer the nonce")
                print("JOIN_REQUEST %d %s %s" % (value, text(name_field), verdict))
            else:
                print("%s %d %s %s %d" % (name, value, text(name_field), text(second), flags))
        elif size == 4:
            print("%s %d" % (name, struct.unpack_from("<i", body)[0]))
        else:
            print(name)
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
