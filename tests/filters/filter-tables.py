#!/usr/bin/env python3
# The tables of FilterTables.cpp, worked out once with a model of the filter runs written from
# the rules' own descriptions, apart from the program: PCG32 for the random sequence, the store
# with the records a smaller picture leaves, the frame's row and column ends, the work surface
# and the clipped copy-back. It prints the table entries; the tests hold them as typed, and the
# program was checked to give the same pixels. Run it again only to add a table. The sequence,
# the roundings and the pixel rules are in filtermodel.py, shared with large-pictures.py.
# With the argument "pixelize" it prints instead the colours of PixelizeTest's discs.
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from filtermodel import Pcg, rhe, single, compose, pattern, smooth, sharpen, emboss, diffuse, solarize

class Store:
    def __init__(self):
        self.rec = {}
        self.w = self.h = 0
    def get(self, y, x):
        return self.rec.get((y, x), (0, 0, 0))
    def open(self, pic):
        h = len(pic); w = len(pic[0])
        self.w, self.h = w, h
        for y in range(h):
            for x in range(w):
                p = pic[y][x]
                self.rec[(y, x)] = ((p >> 16) & 255, (p >> 8) & 255, p & 255)

FILTERS = [("Smooth", smooth, 1), ("Sharpen", sharpen, 1), ("Emboss", emboss, 1),
           ("Diffuse", diffuse, 2), ("Solarize", solarize, 1)]

class Program:
    def __init__(self, pic):
        self.store = Store(); self.rnd = Pcg()
        self.picture = [row[:] for row in pic]
        self.store.open(pic)
        self.pumps = 0
        self.onPump = None
    def pump(self):
        self.pumps += 1
        if self.onPump: self.onPump(self.pumps)
    def run(self, rule, inset):
        H0 = len(self.picture); W0 = len(self.picture[0])
        surface = [[0] * W0 for _ in range(H0)]
        rowEnd = self.store.h - 1 - inset
        for y in range(inset, rowEnd + 1):
            colEnd = self.store.w - 1 - inset
            for x in range(inset, colEnd + 1):
                c = compose(rule(self.store, self.rnd, y, x))
                if x < W0 and y < H0: surface[y][x] = c
            self.pump()
        pic = self.picture
        H = len(pic); W = len(pic[0])
        for y in range(1, min(H - 2, H0 - 1) + 1):
            for x in range(1, min(W - 2, W0 - 1) + 1):
                pic[y][x] = surface[y][x]
    def openPicture(self, pic):
        self.picture = [row[:] for row in pic]
        self.store.open(pic)

def fmt(name, pic, indent="    "):
    lines = [f"{indent}// {name}"]
    for row in pic:
        lines.append(indent + " ".join(f"0x{v:06X}," for v in row))
    return "\n".join(lines)

# The discs of ten rows over a 30 x 30 picture opened after a 60 x 60 one, from a fresh sequence:
# three numbers each (centre x, centre y, radius), the colour the store's record under the centre
# rounded to nearest, as 0x00BBGGRR, black beyond the store's last position (800).
def pixelizeColours():
    store = Store()
    store.open(pattern(60, 60, 1))
    store.open(pattern(30, 30, 2))
    rnd = Pcg()
    rows = []
    for _ in range(10):
        colours = []
        for _ in range(10):
            cx = single(rnd.next() * 30.0 + 2)
            cy = single(rnd.next() * 30.0 + 2)
            rnd.next()  # the radius
            column, row = rhe(cx), rhe(cy)
            r, g, b = store.get(row, column) if column <= 800 and row <= 800 else (0, 0, 0)
            colours.append(r | g << 8 | b << 16)
        rows.append(colours)
    return rows

if sys.argv[1:] == ["pixelize"]:
    for colours in pixelizeColours():
        print("    " + " ".join(f"0x{v:06X}," for v in colours))
    sys.exit(0)

random.seed(20261226)
def makePicture(w, h, extremes):
    pic = [[random.randrange(0, 1 << 24) for _ in range(w)] for _ in range(h)]
    for (x, y, v) in extremes:
        pic[y][x] = v
    return pic


A = makePicture(7, 7, [(2, 2, 0x00FF00), (3, 3, 0xFF00FF), (2, 4, 0xFFFFFF), (3, 5, 0x000000),
                       (4, 1, 0x808080), (5, 2, 0x7F7F7F)])
entries = []
entries.append(("picture", "the fixture", A))
for name, rule, inset in FILTERS:
    p = Program(A); p.run(rule, inset)
    entries.append((name, f"after {name}", p.picture))
p = Program(A)
def inner(n):
    if n == 2:
        p.onPump = None
        p.run(diffuse, 2)
p.onPump = inner
p.run(diffuse, 2)
entries.append(("Diffuse in Diffuse", "after Diffuse with a Diffuse run inside its second pump", p.picture))
nexts = [("smaller", makePicture(5, 5, [])), ("larger", makePicture(9, 8, [])),
         ("wider, lower", makePicture(9, 4, []))]
for case, N in nexts:
    entries.append((f"{case}", f"the {case} picture, opened in the second pump", N))
    for name, rule, inset in FILTERS:
        p = Program(A)
        def nested(n, p=p, N=N):
            if n == 2:
                p.onPump = None
                p.openPicture(N)
        p.onPump = nested
        p.run(rule, inset)
        entries.append((f"{name} to {case}", f"after {name} with Open Image of the {case} picture in its second pump", p.picture))
lines = []
for key, comment, pic in entries:
    lines.append(f'    {{"{key}", {len(pic[0])}, {len(pic)}, {{')
    for row in pic:
        lines.append("        " + " ".join(f"0x{v:06X}," for v in row))
    lines.append("    }},")
print("\n".join(lines))
