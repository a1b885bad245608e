#!/usr/bin/env python3
"""Builds the 23 sight-circle templates from their three steps, adds the cells of the quarter
circle no ray reaches, and prints the visibility cells each marks on an open map, in the dump
format the world tests write; or, with "rays", the rays' cells of each template in the order the
rays reach them, each with its parent.

usage: sight_circles.py WIDTH HEIGHT X Y   (map size in visibility cells, viewer point in pixels)
       sight_circles.py rays
"""
import math
import sys


def cap(r):
    if r == 1:
        return 2
    if r == 2:
        return 5
    if r <= 6:
        return 9
    if r <= 10:
        return 17
    if r <= 21:
        return 33
    return 65


def perimeter(r):
    d = 2 * r
    pts = [(0, d), (d - 1, 0)]
    s = 0.785398163375
    while len(pts) < cap(r) and s > 0.0005:
        a = s
        while a < 1.57079632675:
            p = (min(int(d * math.cos(a)), d - 1), int(d * math.sin(a)))
            if p not in pts:
                pts.append(p)
            a += s
        s /= 2
    return pts


def template(r):
    """children: dict cell -> list of child cells (at most three), centre (0, 0) included."""
    children = {(0, 0): []}
    for (px, py) in perimeter(r):
        if (px, py) == (0, 0):
            break
        # Bresenham from the point toward the centre along the longer axis.
        if px >= py:
            major, minor, dmaj, dmin, swap = px, py, px, py, False
        else:
            major, minor, dmaj, dmin, swap = py, px, py, px, True
        err = 2 * dmin - dmaj
        prev = None
        while (major, minor) != (0, 0):
            cell = (minor, major) if swap else (major, minor)
            known = cell in children
            if not known:
                children[cell] = []
            if prev is not None and len(children[cell]) < 3:
                children[cell].append(prev)
            if known:
                break
            prev = cell
            major -= 1
            if err > 0:
                minor -= 1
                err -= 2 * dmaj
            err += 2 * dmin
    for c in [(1, 0), (0, 1), (1, 1)]:
        if c in children and len(children[(0, 0)]) < 3:
            children[(0, 0)].append(c)
    return children


def fill(r):
    """The cells of the quarter circle (x < 2r, x^2 + y^2 <= (2r)^2) outside the tree, each with
    the first step a ray from it toward the centre would take."""
    d = 2 * r
    tree = template(r)
    cells = {}
    for x in range(d):
        for y in range(d + 1):
            if (x, y) == (0, 0) or (x, y) in tree or x * x + y * y > d * d:
                continue
            major, minor = (x, y) if x >= y else (y, x)
            step = 1 if 2 * minor - major > 0 else 0
            cells[(x, y)] = (x - 1, y - step) if x >= y else (x - step, y - 1)
    return cells


ROW = [0, 0, 1, 1, 1, 2, 2, 2]


def marked(r, width, height, x, y):
    cells = {(x // 32, y // 32)}
    tree = template(r)
    reach = set()
    todo = [(0, 0)]
    while todo:
        n = todo.pop()
        for c in tree[n]:
            reach.add(c)
            todo.append(c)
    # On open ground every fill cell's parent is seen, so it is seen as well.
    reach |= set(fill(r))
    cx, cy = x // 16, y // 12
    for sx, sy in [(1, 1), (-1, 1), (-1, -1), (1, -1)]:
        for (dx, dy) in reach:
            col, row = cx + sx * dx, cy + sy * dy
            if col < 0 or row < 0:
                continue
            vx, vy = col // 2, 3 * (row >> 3) + ROW[row & 7]
            if vx < width and vy < height:
                cells.add((vx, vy))
    return cells


def rays():
    for r in range(1, 24):
        tree = template(r)
        parent = {c: p for p, children in tree.items() for c in children}
        print("radius %d" % r)
        for cell in list(tree)[1:]:
            p = parent.get(cell, (0, 0))
            print("%d,%d<%d,%d" % (cell[0], cell[1], p[0], p[1]))


def main():
    if sys.argv[1:] == ["rays"]:
        rays()
        return
    width, height, x, y = (int(a) for a in sys.argv[1:5])
    for r in range(1, 24):
        cells = marked(r, width, height, x, y)
        print("radius %d" % r)
        for row in range(height):
            print("".join("#" if (col, row) in cells else "." for col in range(width)))


if __name__ == "__main__":
    main()
