#!/usr/bin/env python3
"""Checks the engine's path searches against networkx shortest paths over the same maps.

Reads the terrain bitmaps the test wrote (8-bit BMP: terrain class in the high nibble of each
pixel, one pixel a cell) and a report of the searches, builds the 8-neighbour graph of each map
(a step onto a cell costs 5, or 7 diagonally, times the cell's cost; cells costing 255 and solid
cells are not entered) and checks every search:
- the path is a chain of neighbouring passable cells from the start;
- a target networkx reaches gives result 1, the path ends on it and costs no less than networkx's
  shortest path (exactly as much on maps marked exact);
- a target networkx cannot reach gives result 0, and the path ends at a reachable cell with the
  smallest estimate toward the target.

Report lines: "map NAME BMP EXACT", "table C0 .. C15", "solid X,Y ...",
"search SX SY TX TY RESULT X,Y X,Y ...". Prints "ok N" (N searches) or the failures.
"""
import struct
import sys

import networkx as nx


def read_classes(path):
    data = open(path, 'rb').read()
    if data[:2] != b'BM':
        raise ValueError(f'{path}: not a bitmap')
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height, _planes, bits = struct.unpack_from('<iiHH', data, 18)
    if bits != 8:
        raise ValueError(f'{path}: {bits} bits per pixel')
    bottom_up = height > 0
    height = abs(height)
    stride = (width + 3) // 4 * 4
    classes = []
    for y in range(height):
        row = (height - 1 - y) if bottom_up else y
        start = offset + row * stride
        classes.append([b >> 4 for b in data[start:start + width]])
    return width, height, classes


def estimate(cell, target):
    dx, dy = abs(cell[0] - target[0]), abs(cell[1] - target[1])
    return 5 * (7 * min(dx, dy) + 5 * (max(dx, dy) - min(dx, dy)))


class Map:
    def __init__(self, bmp, exact):
        self.width, self.height, self.classes = read_classes(bmp)
        self.exact = exact
        self.table = [255] * 16
        self.solid = set()
        self.graph = None

    def cost(self, cell):
        x, y = cell
        if not (0 <= x < self.width and 0 <= y < self.height):
            return 255
        if cell in self.solid:
            return self.table[0]
        return self.table[self.classes[y][x]]

    def build(self):
        g = nx.DiGraph()
        for y in range(self.height):
            for x in range(self.width):
                g.add_node((x, y))
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        if dx == 0 and dy == 0:
                            continue
                        v = (x + dx, y + dy)
                        c = self.cost(v)
                        if c == 255:
                            continue
                        g.add_edge((x, y), v, weight=(7 if dx and dy else 5) * c)
        self.graph = g


def check(report):
    maps, failures, count = {}, [], 0
    current = None
    for number, line in enumerate(open(report), 1):
        words = line.split()
        if not words:
            continue
        where = f'{report}:{number}'
        if words[0] == 'map':
            current = Map(words[2], words[3] == '1')
            maps[words[1]] = current
        elif words[0] == 'table':
            current.table = [int(w) for w in words[1:17]]
        elif words[0] == 'solid':
            current.solid = {tuple(int(v) for v in w.split(',')) for w in words[1:]}
        elif words[0] == 'search':
            if current.graph is None:
                current.build()
            count += 1
            sx, sy, tx, ty, result = (int(w) for w in words[1:6])
            path = [tuple(int(v) for v in w.split(',')) for w in words[6:]]
            start, target = (sx, sy), (tx, ty)
            failures.extend(f'{where}: {f}' for f in check_search(current, start, target, result, path))
        else:
            failures.append(f'{where}: unknown line')
    return count, failures


def check_search(m, start, target, result, path):
    if not path or path[0] != start:
        return [f'path does not start at {start}']
    total = 0
    for u, v in zip(path, path[1:]):
        if max(abs(u[0] - v[0]), abs(u[1] - v[1])) != 1:
            return [f'{u} -> {v} are not neighbours']
        if not m.graph.has_edge(u, v):
            return [f'{v} cannot be entered']
        total += m.graph[u][v]['weight']
    if nx.has_path(m.graph, start, target):
        best = nx.shortest_path_length(m.graph, start, target, weight='weight')
        if result != 1 or path[-1] != target:
            return [f'{target} reachable (cost {best}) but result {result}, path ends at {path[-1]}']
        if total < best or (m.exact and total != best):
            return [f'cost {total}, networkx {best}' + (' (exact map)' if m.exact else '')]
        return []
    if result != 0:
        return [f'{target} unreachable but result {result}']
    reached = nx.descendants(m.graph, start) | {start}
    nearest = min(estimate(c, target) for c in reached)
    if estimate(path[-1], target) != nearest:
        return [f'path ends at {path[-1]} (estimate {estimate(path[-1], target)}), nearest estimate {nearest}']
    return []


def main():
    count, failures = check(sys.argv[1])
    if failures:
        print('\n'.join(failures))
        return 1
    print(f'ok {count}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
