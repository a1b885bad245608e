#!/usr/bin/env python3
"""Reads a compiled script text on its own and prints its records, one block a line.

Usage: read_compiled_script.py FILE...   (each file's records, then a line "----")

The text is made of two-letter tokens with a line feed that open and close their sections (SC the
script, CR a block, CO a condition, TR a trigger, RS a response set, RE a response, AC an action, OB
an object). Numbers are read as the C library's "%d" reads them; texts are in double quotes.

Printed per block:  B, then " T<id>,<p1>,<flags>,<p2>,<p3>,'<t1>','<t2>',<object>" per trigger, then
" |S<total weight>", then " R<weight>" per response followed by
" A<id>,<actor>,<target>,<third>,<p1>,<x>,<y>,<p2>,<p3>,'<t1>','<t2>'" per action. An object is
"*" when it is the any specifier, else "O(ea.general.race.class.specific.gender.alignment/
f1.f2.f3.f4.f5'name'#instance)".
"""
import re
import sys

TOKENS = {name: (name + "\n").encode() for name in ("SC", "CR", "CO", "TR", "RS", "RE", "AC", "OB")}
NUMBER = re.compile(rb"[ \t\n\v\f\r]*([+-]?[0-9]+)")


class Cursor:
    """What is left of a section's text."""

    def __init__(self, data):
        self.data = data

    def section(self, name):
        token = TOKENS[name]
        start = self.data.find(token)
        if start < 0:
            return b""
        start += len(token)
        end = self.data.find(token, start)
        if end < 0:
            found, self.data = self.data[start:], b""
            return found
        found, self.data = self.data[start:end], self.data[end + len(token):]
        return found

    def quoted(self):
        start = self.data.find(b'"')
        if start < 0:
            return None
        end = self.data.find(b'"', start + 1)
        if end < 0:
            found, self.data = self.data[start + 1:], b""
            return found
        found, self.data = self.data[start + 1:end], self.data[end + 1:]
        return found


def before(data, name):
    at = data.find(TOKENS[name])
    return data if at < 0 else data[:at]


def wrap(value, bits):
    # The C library converts to a 64-bit long that saturates, then the field keeps its low bits.
    value = max(-(1 << 63), min((1 << 63) - 1, value))
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >= 1 << (bits - 1) else value


def scan(data, widths, defaults):
    """Successive conversions; the first that fails leaves it and every later field as it was."""
    data = data.split(b"\0", 1)[0]
    values = list(defaults)
    at = 0
    for i, bits in enumerate(widths):
        match = NUMBER.match(data, at)
        if not match:
            break
        value = wrap(int(match.group(1)), bits)
        values[i] = value & 0xFF if bits == 8 else value
        at = match.end()
    return values


def text(raw):
    return raw.decode("latin-1") if raw else ""


def read_object(data):
    values = scan(data, [8] * 12, [0] * 12)
    name = Cursor(data).quoted()
    return {"types": values[:7], "functions": values[7:], "name": text(name), "id": -1}


def read_trigger(data):
    numbers = scan(before(data, "OB"), [16, 32, 32, 32, 32], [0] * 5)
    texts = Cursor(data)
    t1, t2 = texts.quoted(), texts.quoted()
    return numbers + [text(t1), text(t2), read_object(Cursor(data).section("OB"))]


def read_action(data):
    (action_id,) = scan(before(data, "OB"), [16], [0])
    rest = Cursor(data)
    objects = [read_object(rest.section("OB")) for _ in range(3)]
    numbers = scan(rest.data, [32] * 5, [0] * 5)
    t1, t2 = rest.quoted(), rest.quoted()
    return [action_id] + objects + numbers + [text(t1), text(t2)]


def read_response(data):
    (weight,) = scan(before(data, "AC"), [16], [-1])
    actions = []
    rest = Cursor(data)
    while True:
        section = rest.section("AC")
        if not section:
            break
        actions.append(read_action(section))
    return weight, actions


def read_script(data):
    blocks = []
    body = Cursor(Cursor(data).section("SC"))
    while True:
        block = body.section("CR")
        if not block:
            break
        parts = Cursor(block)
        condition, responses = Cursor(parts.section("CO")), Cursor(parts.section("RS"))
        triggers = []
        while True:
            section = condition.section("TR")
            if not section:
                break
            triggers.append(read_trigger(section))
        answers = []
        total = 0
        while True:
            section = responses.section("RE")
            if not section:
                break
            weight, actions = read_response(section)
            answers.append((weight, actions))
            total = wrap(total + weight, 32)
        blocks.append((triggers, total, answers))
    return blocks


def show_object(o):
    if o["types"] == [0] * 7 and o["functions"] == [0] * 5 and not o["name"] and o["id"] == -1:
        return "*"
    return "O(%s/%s'%s'#%d)" % (".".join(map(str, o["types"])), ".".join(map(str, o["functions"])), o["name"], o["id"])


def show(blocks):
    lines = []
    for triggers, total, answers in blocks:
        line = "B"
        for t in triggers:
            line += " T%d,%d,%d,%d,%d,'%s','%s',%s" % (*t[:7], show_object(t[7]))
        line += " |S%d" % total
        for weight, actions in answers:
            line += " R%d" % weight
            for a in actions:
                line += " A%d,%s,%s,%s,%d,%d,%d,%d,%d,'%s','%s'" % (
                    a[0], show_object(a[1]), show_object(a[2]), show_object(a[3]), *a[4:])
        lines.append(line)
    return "\n".join(lines)


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        sys.stdout.buffer.write(show(read_script(data)).encode("latin-1") + b"\n----\n")


if __name__ == "__main__":
    main()
