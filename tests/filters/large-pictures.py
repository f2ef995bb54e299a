#!/usr/bin/env python3
# The tables of tests/pipeline/LargePictureTables.cpp: what the commands and two chains leave on
# pictures larger than the desktop's store, worked out with the model of the filter runs
# (filtermodel.py) and the same rules applied as if the store were large enough: a fresh store
# holding the picture, black beyond it; the ranges from the picture's size; the one random
# sequence drawn in the same order; the frame kept, the interior the run's colours or black; a
# chain's steps each reading the picture as opened and painting over what the one before left.
# Whole pictures are given as a digest (64-bit FNV-1a over red, green and blue of every pixel,
# rows top to bottom) and a few pixels; the 5000 x 4000 picture as chosen pixels only, each
# worked out by itself: Diffuse's numbers by jumping ahead in the sequence, Pixelize's discs all
# drawn and the ones over a chosen pixel painted in order. Takes a minute or two.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from filtermodel import (Pcg, advanced, uniform, rhe, single, compose, channels, patternPixel,
                         smooth, sharpen, emboss, diffuse, solarize, custom, M64, MULTIPLIER,
                         INCREMENT, START)

SEED = 7  # the pattern picture's seed

class Store:  # a fresh store holding the pattern picture: black beyond it
    def __init__(self, w, h, whole):
        self.w, self.h = w, h
        self.rows = [[channels(patternPixel(x, y, SEED)) for x in range(w)] for y in range(h)] if whole else None
    def get(self, y, x):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.rows[y][x] if self.rows else channels(patternPixel(x, y, SEED))
        return (0, 0, 0)

# Weights as a 5 x 5 grid; the 3 x 3 kernel has outer weights too, which it must not use. 0.3,
# -0.7, 0.1 and -0.6 are not singles: the rule uses the singles nearest to them. The sums stay
# well inside 16 bits, where the rules leave nothing to choose.
KERNEL3 = ([[9, 9, 9, 9, 9], [9, 1, 2, 0.3, 9], [9, 0.5, -3, 0.25, 9], [9, -0.7, 1.5, 1, 9],
            [9, 9, 9, 9, 9]], 4, 10, 1)
KERNEL5 = ([[0.1, 0, 1, -0.6, 0.25], [1, 0.5, 2, 0.5, 1], [-1, 0.3, 1.25, 0.3, -1],
            [1, 0.5, 2, 0.5, 1], [0.25, -0.6, 1, 0, 0.1]], -7, -20, 2)

RUNS = {"smooth": (smooth, 1, 0), "sharpen": (sharpen, 1, 0), "emboss": (emboss, 1, 0),
        "diffuse": (diffuse, 2, 2), "solarize": (solarize, 1, 0),
        "custom3x3": (custom(*KERNEL3), 1, 0), "custom5x5": (custom(*KERNEL5), 2, 0)}
PLANS = [["smooth"], ["sharpen"], ["emboss"], ["diffuse"], ["pixelize"], ["solarize"],
         ["custom3x3"], ["custom5x5"], ["diffuse", "pixelize", "smooth"],
         ["pixelize", "diffuse", "pixelize"]]

def drawsOf(step, w, h):
    if step == "pixelize":
        return 3 * rhe(h / 3) * rhe(w / 3)
    rule, inset, perPixel = RUNS[step]
    return perPixel * max(0, w - 2 * inset) * max(0, h - 2 * inset)

def discs(w, h, drawn):  # (centre x, centre y, radius) of every disc, in draw order
    state = advanced(START, drawn)
    for _ in range(rhe(h / 3)):
        for _ in range(rhe(w / 3)):
            u = []
            for _ in range(3):
                u.append(uniform(state))
                state = (state * MULTIPLIER + INCREMENT) & M64
            yield single(u[0] * w + 2), single(u[1] * h + 2), math.floor(u[2] * 3) + 2

def discRows(cy, r, h):
    return max(0, math.ceil(cy - r - 0.5)), min(h - 1, math.floor(cy + r + 0.5))

def discColumns(cx, cy, r, y, w):  # every pixel whose centre lies within r + 1/2
    dy = y - cy
    half = math.sqrt(max(0.0, (r + 0.5) ** 2 - dy * dy))
    return max(0, math.ceil(cx - half)), min(w - 1, math.floor(cx + half))

def discColour(store, cx, cy):
    return compose(store.get(rhe(cy), rhe(cx)))

# Whole pictures, 0xRRGGBB rows.
def runWhole(pic, store, step, drawn):
    h = len(pic); w = len(pic[0])
    if step == "pixelize":
        for cx, cy, r in discs(w, h, drawn):
            colour = discColour(store, cx, cy)
            top, bottom = discRows(cy, r, h)
            for y in range(top, bottom + 1):
                left, right = discColumns(cx, cy, r, y, w)
                pic[y][left:right + 1] = [colour] * max(0, right + 1 - left)
        return
    rule, inset, _ = RUNS[step]
    rnd = Pcg(drawn)
    for y in range(1, h - 1):
        pic[y][1:w - 1] = [0] * (w - 2)
    for y in range(inset, h - inset):
        row = pic[y]
        for x in range(inset, w - inset):
            row[x] = compose(rule(store, rnd, y, x))

def whole(w, h, plan):
    store = Store(w, h, True)
    pic = [[patternPixel(x, y, SEED) for x in range(w)] for y in range(h)]
    drawn = 0
    for step in plan:
        runWhole(pic, store, step, drawn)
        drawn += drawsOf(step, w, h)
    return pic

def digest(pic):
    d = 0xcbf29ce484222325
    for row in pic:
        for p in row:
            for b in channels(p):
                d = ((d ^ b) * 0x100000001b3) & M64
    return d

# Chosen pixels, each by itself: a run's pixel from the sequence jumped ahead to its numbers.
def coveringDiscs(store, spots, drawn):
    # The colour of the last disc over each spot, or None: all discs drawn, few placed.
    w, h = store.w, store.h
    near = bytearray(h + 4)
    for x, y in spots:
        for row in range(max(0, y - 5), min(h + 4, y + 6)):
            near[row] = 1
    last = {}
    for cx, cy, r in discs(w, h, drawn):
        if not near[int(cy)]:
            continue
        for x, y in spots:
            top, bottom = discRows(cy, r, h)
            if top <= y <= bottom and abs(x - cx) <= r + 0.5:
                left, right = discColumns(cx, cy, r, y, w)
                if left <= x <= right:
                    last[(x, y)] = discColour(store, cx, cy)
    return last

def cachedDiscs(store, spots):  # coveringDiscs, worked out once for each start in the sequence
    cache = {}
    def discsFrom(drawn):
        if drawn not in cache:
            cache[drawn] = coveringDiscs(store, spots, drawn)
        return cache[drawn]
    return discsFrom

def spotted(store, spots, plan, discsFrom):
    w, h = store.w, store.h
    values = {(x, y): patternPixel(x, y, SEED) for x, y in spots}
    drawn = 0
    for step in plan:
        if step == "pixelize":
            for spot, colour in discsFrom(drawn).items():
                values[spot] = colour
        else:
            rule, inset, perPixel = RUNS[step]
            for x, y in spots:
                if not (1 <= x <= w - 2 and 1 <= y <= h - 2):
                    continue  # the frame keeps what the step before left
                if inset <= x <= w - 1 - inset and inset <= y <= h - 1 - inset:
                    index = (y - inset) * (w - 2 * inset) + (x - inset)
                    values[(x, y)] = compose(rule(store, Pcg(drawn + perPixel * index), y, x))
                else:
                    values[(x, y)] = 0  # the work surface's copy-back
        drawn += drawsOf(step, w, h)
    return [values[s] for s in spots]

def wholeSpots(w, h):
    spots = []
    for x, y in [(0, 0), (1, 1), (2, 2), (w // 2, h // 2), (w - 3, h - 3), (w - 2, h - 2), (w - 1, h - 1)]:
        spot = (min(max(x, 0), w - 1), min(max(y, 0), h - 1))
        if spot not in spots:
            spots.append(spot)
    return spots

LARGE = (5000, 4000)
LARGE_SPOTS = [(0, 0), (4999, 0), (0, 3999), (4999, 3999), (2500, 0), (0, 1777), (4999, 1234),
               (1234, 3999), (1, 1), (1, 2000), (4998, 2001), (2503, 3998), (2, 2), (4997, 3997),
               (4999, 2999), (4998, 3001), (3333, 3999), (2500, 2000), (1777, 1333), (4001, 17)]

def planName(plan):
    return ", ".join(plan)

def kernelStep(kernel):  # as a pipeline::Step
    weights, divisor, bias, radius = kernel
    rows = ", ".join("{{" + ", ".join(f"{float(v)!r}f" for v in row) + "}}" for row in weights)
    return f"{{StepKind::Custom, {{{{{{{rows}}}}}, {divisor}, {bias}}}, {radius}}}"

def main():
    # Printed as the entries of LargePictureTables.cpp's tables.
    print("// The kernels: weights, divisor, bias, radius.")
    for name, kernel in [("custom3x3", KERNEL3), ("custom5x5", KERNEL5)]:
        print(f"    // {name}\n    {kernelStep(kernel)}")
    print("// Whole pictures: width, height, plan, digest, pixels.")
    for w, h in [(1000, 700), (2049, 3), (3, 2049)]:
        spots = wholeSpots(w, h)
        store = Store(w, h, False)
        discsFrom = cachedDiscs(store, spots)
        for plan in PLANS:
            pic = whole(w, h, plan)
            # The two ways of working a pixel out agree: the jump ahead in the sequence, and the
            # discs placed over a pixel against the discs painted.
            assert spotted(store, spots, plan, discsFrom) == [pic[y][x] for x, y in spots], (w, h, plan)
            pixels = ", ".join(f"{{{x}, {y}, 0x{pic[y][x]:06X}}}" for x, y in spots)
            print(f'    {{{w}, {h}, "{planName(plan)}", 0x{digest(pic):016X}u, {{{pixels}}}}},')
        sys.stdout.flush()
    print(f"// {LARGE[0]} x {LARGE[1]}: the chosen pixels.")
    print("    " + ", ".join(f"{{{x}, {y}}}" for x, y in LARGE_SPOTS))
    print("// Plan, the colours of the chosen pixels.")
    store = Store(*LARGE, False)
    discsFrom = cachedDiscs(store, LARGE_SPOTS)
    for plan in PLANS:
        colours = ", ".join(f"0x{v:06X}" for v in spotted(store, LARGE_SPOTS, plan, discsFrom))
        print(f'    {{"{planName(plan)}", {{{colours}}}}},')
        sys.stdout.flush()

if __name__ == "__main__":
    main()
