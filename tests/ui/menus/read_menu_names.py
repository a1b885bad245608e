#!/usr/bin/env python3
"""Reads a menu text on its own: prints, one per line, each complete menu's name followed by the
names of its items (nested ones included) in the order of the text, as "MENU name: item item".

Tokens: strings in either quote (no escapes), "--" comments to the end of the line, backquoted
script chunks (skipped), braces, digit runs, words of letters and digits (keywords without regard
to letter case); any other character is skipped. Only brace structure and "name" properties are
read: enough to check which menus and named items a reader must find."""
import sys

ITEM_KEYWORDS = {"label", "text", "button", "list", "edit", "movie", "slider", "handle", "slot",
                 "map", "template", "column"}


def tokens(text):
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'`":
            j = text.find(c, i + 1)
            j = n if j < 0 else j
            if c != "`":
                yield ("string", text[i + 1:j])
            i = j + 1
        elif c == "-" and text.startswith("--", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c in "{}":
            yield (c, c)
            i += 1
        elif c.isascii() and c.isalnum():
            j = i
            while j < n and text[j].isascii() and text[j].isalnum() and j - i < 63:
                j += 1
            yield ("word", text[i:j])
            i = j
        else:
            i += 1


def main(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        toks = list(tokens(f.read()))
    out, i = [], 0
    while i < len(toks):
        if toks[i][0] == "word" and toks[i][1].lower() == "menu" and i + 1 < len(toks) and toks[i + 1][0] == "{":
            depth, j, menu_name, items, last = 1, i + 2, None, [], None
            while j < len(toks) and depth > 0:
                kind, value = toks[j]
                if kind == "{":
                    depth += 1
                elif kind == "}":
                    depth -= 1
                elif kind == "word" and value.lower() == "name" and j + 1 < len(toks) and toks[j + 1][0] in ("string", "word"):
                    name = toks[j + 1][1]
                    if depth == 1:
                        menu_name = name
                    else:
                        items.append(name)
                    j += 1
                j += 1
            if depth == 0 and menu_name is not None:
                out.append("MENU %s: %s" % (menu_name, " ".join(items)))
            i = j
        else:
            i += 1
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
