"""Drawing on 16-colour palette canvases: shapes, shading ramps with ordered dithering, outlines.

Everything here uses only +, -, *, / and sqrt (correctly rounded everywhere), with sines and
arc tangents from our own polynomials, so the pixels come out the same on every machine."""
import math

# The standard 16-colour palette, in its usual order.
STANDARD = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]

PI = 3.14159265358979323846


def sin(a):
    """Sine from a Taylor polynomial after reducing the angle to [-pi/2, pi/2]."""
    a = a - 2 * PI * math.floor(a / (2 * PI) + 0.5)
    if a > PI / 2:
        a = PI - a
    elif a < -PI / 2:
        a = -PI - a
    a2 = a * a
    term, total = a, a
    for n in range(1, 10):
        term = -term * a2 / ((2 * n) * (2 * n + 1))
        total += term
    return total


def cos(a):
    return sin(a + PI / 2)


def atan2(y, x):
    """Arc tangent in (-pi, pi] from a series on [0, tan(pi/12)] and the usual reductions."""
    if x == 0 and y == 0:
        return 0.0
    ax, ay = abs(x), abs(y)
    swap = ay > ax
    t = (ax / ay) if swap else (ay / ax)  # in [0, 1]
    shift = 0.0
    if t > 0.26794919243112270:  # tan(pi/12): move to the angle less pi/6
        t = (t * 1.7320508075688772 - 1) / (t + 1.7320508075688772)
        shift = PI / 6
    t2 = t * t
    term, total = t, t
    for n in range(1, 14):
        term = -term * t2
        total += term / (2 * n + 1)
    r = total + shift
    if swap:
        r = PI / 2 - r
    if x < 0:
        r = PI - r
    return -r if y < 0 else r


def sq(v):
    """v squared (by multiplying: pow() may round differently from one libm to another)."""
    return v * v


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def bayer(x, y):
    return (BAYER4[y & 3][x & 3] + 0.5) / 16.0


def dither(t, ramp, x, y):
    """The ramp colour for shade t in [0, 1], ordered-dithered between neighbouring steps."""
    t = clamp(t)
    pos = t * (len(ramp) - 1)
    i = int(pos)
    if i >= len(ramp) - 1:
        return ramp[-1]
    return ramp[i + 1] if pos - i > bayer(x, y) else ramp[i]


def nearest(t, ramp):
    """The ramp colour for shade t without dithering (for pieces that are stretched)."""
    t = clamp(t)
    return ramp[int(t * (len(ramp) - 1) + 0.5)]


class Canvas:
    def __init__(self, width, height, colour=0, opaque=True):
        self.width, self.height = width, height
        self.px = [[colour] * width for _ in range(height)]
        self.op = [[opaque] * width for _ in range(height)]

    def get(self, x, y):
        return self.px[y][x] if 0 <= x < self.width and 0 <= y < self.height else None

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            if c is None:
                self.op[y][x] = False
                self.px[y][x] = 0
            else:
                self.px[y][x] = c
                self.op[y][x] = True

    def opaque(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height and self.op[y][x]

    def paint(self, inside, colour, box=None):
        """Sets every pixel whose centre lies inside the shape; colour is an index or a
        function (x, y) -> index or None (None leaves the pixel alone)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        fn = colour if callable(colour) else None
        for y in range(y0, y1):
            for x in range(x0, x1):
                if inside(x + 0.5, y + 0.5):
                    c = fn(x, y) if fn else colour
                    if c is not None:
                        self.set(x, y, c)

    def each(self, colour):
        self.paint(lambda x, y: True, colour)

    def outline(self, colour, where=None, diagonal=False):
        """Turns opaque pixels that touch a transparent one (or a pixel where `where` is false)
        into the outline colour: an inner outline of the drawn shape."""
        edge = []
        for y in range(self.height):
            for x in range(self.width):
                if not self.op[y][x]:
                    continue
                n = [(1, 0), (-1, 0), (0, 1), (0, -1)]
                if diagonal:
                    n += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
                for dx, dy in n:
                    xx, yy = x + dx, y + dy
                    inside = self.opaque(xx, yy) and (where is None or where(xx, yy))
                    if not inside:
                        edge.append((x, y))
                        break
        for x, y in edge:
            self.set(x, y, colour)

    def blit(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                if other.op[y][x]:
                    self.set(ox + x, oy + y, other.px[y][x])

    def pixmap(self, rows, legend, ox=0, oy=0):
        """Draws a text pixel map: one character a pixel, looked up in legend
        (characters missing from it, such as '.', are left alone)."""
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch in legend:
                    self.set(ox + x, oy + y, legend[ch])


def part(c, shape, colour, box=None, outline=BLACK):
    """Draws one part of a figure with its own outline around it, over what is there."""
    grown = lambda x, y: (shape(x, y) or shape(x + 1, y) or shape(x - 1, y) or shape(x, y + 1)
                          or shape(x, y - 1))
    c.paint(grown, outline, box)
    c.paint(shape, colour, box)


# Shapes: functions of a point that say whether it lies inside.

def circle(cx, cy, r):
    r2 = r * r
    return lambda x, y: (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2


def ellipse(cx, cy, rx, ry):
    return lambda x, y: sq((x - cx) / rx) + sq((y - cy) / ry) <= 1.0


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def polygon(points):
    """Even-odd rule point-in-polygon."""
    pts = list(points)

    def inside(x, y):
        c = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def segment_distance(px_, py_, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else clamp(((px_ - ax) * dx + (py_ - ay) * dy) / ll)
    qx, qy = ax + t * dx - px_, ay + t * dy - py_
    return math.sqrt(qx * qx + qy * qy)


def stroke(points, width):
    """A thick polyline with round ends."""
    half = width / 2.0
    segs = list(zip(points, points[1:]))
    return lambda x, y: any(segment_distance(x, y, a[0], a[1], b[0], b[1]) <= half for a, b in segs)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def intersect(*shapes):
    return lambda x, y: all(s(x, y) for s in shapes)


def drop(cx, cy, r, tip_y):
    """A drop: a ball of radius r at (cx, cy) drawn up to a point at (cx, tip_y)."""
    d = cy - tip_y
    # Tangent points of the cone from the tip to the ball.
    sin_a = r / d
    ty = cy - r * sin_a
    half_w_at = lambda y: (y - tip_y) / (ty - tip_y) * r * math.sqrt(1 - sin_a * sin_a)

    def inside(x, y):
        if sq(x - cx) + sq(y - cy) <= r * r:
            return True
        if tip_y <= y <= ty:
            return abs(x - cx) <= half_w_at(y)
        return False
    return inside


LIGHT = (-0.48, -0.62, 0.62)


def _norm(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n)


def sphere_shade(cx, cy, r, ambient=0.18, light=LIGHT):
    """Diffuse light on a ball: a function of a point giving a shade in [0, 1]."""
    lx, ly, lz = _norm(light)

    def shade(x, y):
        nx, ny = (x - cx) / r, (y - cy) / r
        q = 1 - nx * nx - ny * ny
        nz = math.sqrt(q) if q > 0 else 0.0
        d = nx * lx + ny * ly + nz * lz
        return clamp(ambient + (1 - ambient) * max(0.0, d))
    return shade


def lerp(a, b, t):
    return a + (b - a) * t


class Rng:
    """A small xorshift generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next32(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s

    def uniform(self):
        return self.next32() / 4294967296.0

    def randint(self, lo, hi):
        return lo + self.next32() % (hi - lo + 1)
