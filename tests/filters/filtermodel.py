# The pieces of the model of the filter runs that filter-tables.py and large-pictures.py share,
# written from the rules' own descriptions, apart from the program: PCG32 for the random
# sequence, the roundings, the colour composition, the tests' pattern picture and the pixel
# rules, each reading a store through get(y, x), which gives a record (red, green, blue).
import struct

M64 = (1 << 64) - 1
MULTIPLIER = 6364136223846793005
INCREMENT = 1442695040888963407
START = 0x853c49e6748fea9b

def uniform(state):  # the number a state gives, in [0, 1)
    xs = (((state >> 18) ^ state) >> 27) & 0xFFFFFFFF
    rot = state >> 59
    bits = ((xs >> rot) | (xs << ((32 - rot) & 31))) & 0xFFFFFFFF
    return (bits >> 8) / 16777216.0

def advanced(state, n):  # the state n draws on, in O(log n) steps of the linear congruence
    mult, plus = 1, 0  # the jump so far: state -> mult * state + plus
    m, p = MULTIPLIER, INCREMENT  # one step, squared as n's bits go by
    while n:
        if n & 1:
            mult = (mult * m) & M64
            plus = (plus * m + p) & M64
        p = ((m + 1) * p) & M64
        m = (m * m) & M64
        n >>= 1
    return (mult * state + plus) & M64

class Pcg:
    def __init__(self, drawn=0):
        self.state = advanced(START, drawn)
        self.drawn = drawn
    def next(self):
        old = self.state
        self.state = (old * MULTIPLIER + INCREMENT) & M64
        self.drawn += 1
        return uniform(old)

def rhe(v):  # nearest, ties to even
    return round(v)  # Python's round is ties-to-even on floats

def single(v):  # to the nearest single-precision value
    return struct.unpack("f", struct.pack("f", v))[0]

def offset(r):
    return rhe(r * 4.0 - 2)

def limit(c):
    return 255 if c > 255 else (0 if c < 0 else c)

def compose(ch):
    return (limit(ch[0]) << 16) | (limit(ch[1]) << 8) | limit(ch[2])  # 0xRRGGBB

def channels(p):
    return ((p >> 16) & 255, (p >> 8) & 255, p & 255)

def patternPixel(x, y, seed):  # the tests' patternPicture, 0xRRGGBB
    v = ((x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)) & 0xFFFFFFFF
    v ^= v >> 13
    v = (v * 0x5BD1E995) & 0xFFFFFFFF
    v ^= v >> 15
    return v & 0xFFFFFF

def pattern(w, h, seed):
    return [[patternPixel(x, y, seed) for x in range(w)] for y in range(h)]

def smooth(s, rnd, y, x):
    return tuple(rhe(sum(s.get(y + dy, x + dx)[c] for dy in (-1, 0, 1) for dx in (-1, 0, 1)) / 9.0) for c in range(3))
def sharpen(s, rnd, y, x):
    a = s.get(y, x); u = s.get(y - 1, x - 1)
    return tuple(limit(rhe((a[c] - u[c]) * 0.5 + a[c])) for c in range(3))
def emboss(s, rnd, y, x):
    a = s.get(y, x); l = s.get(y + 1, x + 1)
    return tuple(abs(a[c] - l[c] + 128) for c in range(3))
def solarize(s, rnd, y, x):
    a = s.get(y, x)
    return tuple(v if 128 <= v <= 255 else 255 - v for v in a)
def diffuse(s, rnd, y, x):
    dy = offset(rnd.next()); dx = offset(rnd.next())
    return s.get(y + dy, x + dx)

def custom(weights, divisor, bias, radius):
    # The kernel's weights as singles, row r, column c applied to the record at (y + r - 2,
    # x + c - 2); the accumulator a 16-bit integer again after every term, rows from the top,
    # columns from the left; then |acc / divisor + bias| to the nearest integer.
    w = [[single(v) for v in row] for row in weights]
    terms = [(dy, dx, w[dy + 2][dx + 2]) for dy in range(-radius, radius + 1)
             for dx in range(-radius, radius + 1)]
    def rule(s, rnd, y, x):
        acc = [0, 0, 0]
        for dy, dx, weight in terms:
            rec = s.get(y + dy, x + dx)
            for c in range(3):
                acc[c] = rhe(rec[c] * weight + acc[c])
        return tuple(rhe(abs(acc[c] / divisor + bias)) for c in range(3))
    return rule
