"""The title logo "Mirelo" and the eight frames of its turning letter "e", in yellow 3D letters.

Letters are solids (a flat glyph pushed back into depth), rendered by splatting points of their
front, back and side surfaces through a z-buffer, lit, and shaded down to the palette."""
import math

from paint import (Canvas, PI, sq, circle, clamp, cos, dither, ellipse, intersect, minus, polygon,
                   rect, sin, sphere_shade, union, drop as drop_shape)

# The logo and the letter frames share this palette.
TITLE_PALETTE = [
    (0, 0, 0), (48, 22, 0), (96, 48, 0), (150, 76, 0),
    (200, 110, 0), (236, 150, 0), (255, 190, 0), (255, 224, 16),
    (255, 244, 110), (255, 255, 220), (255, 255, 255), (90, 0, 20),
    (170, 10, 30), (236, 50, 50), (255, 150, 130), (70, 70, 80),
]
FACE = [5, 6, 7, 8, 9]
BACK = [3, 4, 5, 6]
SIDE = [1, 2, 3, 4, 5]
BALL = [11, 12, 13, 14, 10]

DEPTH = 8.0
KX, KY = 0.55, 0.40  # how far a point one pixel deeper shows to the right and down
STEP = 0.25
LIGHT = (-0.42, -0.62, -0.66)

W = 11.0  # stroke weight of the letters


def annulus(cx, cy, r_in, r_out):
    return minus(circle(cx, cy, r_out), circle(cx, cy, r_in))


# The letter that turns, in the 60 x 80 frame's own coordinates.
E_CX, E_CY = 28.5, 45.5
E_RO, E_RI = 26.5, 15.5
BALL_C = (E_CX, E_CY - 8.5)
BALL_R = 7.0


def letter_e(ox=0.0, oy=0.0):
    cx, cy = E_CX + ox, E_CY + oy
    ring = annulus(cx, cy, E_RI, E_RO)
    opening = lambda x, y: x > cx and y > cy + 6.5 and (y - cy) < 1.7 * (x - cx)
    bar = rect(cx - E_RI - 1, cy - 1.5, cx + E_RI + 1, cy + 6.5)
    return union(minus(ring, opening), intersect(bar, circle(cx, cy, E_RO)))


# The other letters in the logo's coordinates (the "e" stands in the gap at x 96..156).
def logo_letters():
    m = union(rect(2, 16, 13, 88), rect(39, 16, 50, 88),
              polygon([(2, 16), (14, 16), (26, 44), (38, 16), (50, 16), (31, 66), (21, 66)]))
    i_ = union(rect(55, 42, 66, 88), circle(60.5, 27.5, 6.5))
    r_ = union(rect(71, 42, 82, 88),
               intersect(annulus(90, 67, 14.5, 25.5), lambda x, y: x < 90.5 and y < 67 and x > 76))
    l_ = rect(160, 14, 171, 88)
    o_ = annulus(202, 63.5, 14, 25)
    return [(m, (0, 14, 52, 90)), (i_, (53, 19, 68, 90)), (r_, (69, 40, 92, 90)),
            (l_, (158, 12, 173, 90)), (o_, (175, 36, 229, 91))]


def _norm(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n)


class ZBuffer:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.z = [[1e9] * w for _ in range(h)]
        self.what = [[None] * w for _ in range(h)]

    def put(self, sx, sy, z, what):
        x, y = int(math.floor(sx)), int(math.floor(sy))
        if 0 <= x < self.w and 0 <= y < self.h and z < self.z[y][x]:
            self.z[y][x] = z
            self.what[y][x] = what


def splat_solid(zb, shape, box, theta, axis_u, ox, oy, top, height):
    """Adds the glyph `shape` (in box = u0, v0, u1, v1), pushed DEPTH deep and turned by theta
    about the vertical line u = axis_u, to the z-buffer. Screen = (ox + u', oy + v')."""
    u0, v0, u1, v1 = box
    nu = int(math.ceil((u1 - u0) / STEP))
    nv = int(math.ceil((v1 - v0) / STEP))
    inside = [[shape(u0 + (i + 0.5) * STEP, v0 + (j + 0.5) * STEP) for i in range(nu)]
              for j in range(nv)]
    ct, st = cos(theta), sin(theta)
    lx, ly, lz = _norm(LIGHT)
    half = DEPTH / 2

    def emit(u, v, z, n, kind):
        # The solid leans back to the lower right as it goes deeper, and turns with that lean,
        # so that face on it shows its depth like the logo and edge on it is thin.
        us, vs = u + KX * z, v + KY * z
        du, dz = us - axis_u, z - half
        X = du * ct + dz * st
        Z = -du * st + dz * ct
        nX = n[0] * ct + n[2] * st
        nZ = -n[0] * st + n[2] * ct
        diffuse = max(0.0, nX * lx + n[1] * ly + nZ * lz)
        zb.put(ox + axis_u + X, oy + vs, Z, (kind, diffuse, (v - top) / height, nX, nZ))

    zsteps = int(DEPTH / STEP)
    for j in range(nv):
        row = inside[j]
        v = v0 + (j + 0.5) * STEP
        for i in range(nu):
            if not row[i]:
                continue
            u = u0 + (i + 0.5) * STEP
            emit(u, v, 0.0, (0.0, 0.0, -1.0), "front")
            emit(u, v, DEPTH, (0.0, 0.0, 1.0), "back")
            # Boundary cells carry the side wall; its normal points away from the inside.
            gx = gy = 0.0
            edge = False
            for dj in range(-3, 4):
                for di in range(-3, 4):
                    jj, ii = j + dj, i + di
                    out = not (0 <= jj < nv and 0 <= ii < nu and inside[jj][ii])
                    if out:
                        gx += di
                        gy += dj
                        if abs(di) + abs(dj) == 1:
                            edge = True
            if edge:
                g = math.sqrt(gx * gx + gy * gy) or 1.0
                n = (gx / g, gy / g, 0.0)
                for k in range(1, zsteps):
                    emit(u, v, k * STEP, n, "side")


def shade_canvas(c, zb, ox=0, oy=0):
    """Turns the z-buffer into palette pixels on the canvas."""
    for y in range(zb.h):
        for x in range(zb.w):
            w = zb.what[y][x]
            if w is None:
                continue
            kind, diffuse, vfrac, nX, nZ = w
            if kind == "front":
                up = 1 - vfrac
                t = 0.12 + 0.3 * diffuse + 0.6 * up * (0.7 + 0.3 * up)  # brighter towards the top
                col = dither(t, FACE, x, y)
            elif kind == "back":
                t = 0.1 + 0.5 * diffuse + 0.4 * (1 - vfrac)
                col = dither(t, BACK, x, y)
            else:
                t = 0.1 + 0.95 * diffuse
                col = dither(t, SIDE, x, y)
            c.set(ox + x, oy + y, col)


def _bevel(c, zb, ox=0, oy=0):
    """A bright rim on the front face's upper and left edges."""
    for y in range(zb.h):
        for x in range(zb.w):
            w = zb.what[y][x]
            if w is None or w[0] != "front":
                continue
            up = zb.what[y - 1][x] if y > 0 else None
            left = zb.what[y][x - 1] if x > 0 else None
            if up is None or left is None:
                c.set(ox + x, oy + y, 9 if up is None else 8)


def _ball(c, zb, cx, cy, r, z_centre, ox=0, oy=0):
    sh = sphere_shade(cx, cy, r, ambient=0.1)
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            q = r * r - dx * dx - dy * dy
            if q < 0 or not (0 <= x < zb.w and 0 <= y < zb.h):
                continue
            z = z_centre - math.sqrt(q)
            if z < zb.z[y][x]:
                zb.z[y][x] = z
                zb.what[y][x] = ("ball",)
                c.set(ox + x, oy + y, dither(sh(x + 0.5, y + 0.5) * 1.05, BALL, x, y))
    hx, hy = cx - r * 0.4, cy - r * 0.45
    for y in range(int(hy - 2), int(hy + 3)):
        for x in range(int(hx - 2), int(hx + 3)):
            if sq(x + 0.5 - hx) / 3.2 + sq(y + 0.5 - hy) / 1.8 <= 1.0 and \
                    zb.what[y][x] == ("ball",):
                c.set(ox + x, oy + y, 10)


def letter_frame(index):
    """Frame index 0..7 of the turning letter (bitmap resources 21..28), 60 x 80."""
    theta = 2 * PI * index / 8
    c = Canvas(60, 80, 0)
    zb = ZBuffer(60, 80)
    axis = BALL_C[0] + KX * DEPTH / 2
    splat_solid(zb, letter_e(), (1.5, 18.5, 55.5, 72.5), theta, axis, 0, 0,
                E_CY - E_RO, 2 * E_RO)
    shade_canvas(c, zb)
    if index == 0:
        _bevel(c, zb)
    _ball(c, zb, axis, BALL_C[1] + KY * DEPTH / 2, BALL_R, 0.0)
    return c


def logo():
    """The title logo, 333 x 111, with the gap at x 96..156, y 16..96 left black."""
    c = Canvas(333, 111, 0)
    zb = ZBuffer(333, 111)
    for shape, box in logo_letters():
        splat_solid(zb, shape, box, 0.0, (box[0] + box[2]) / 2, 0, 0, 14.0, 76.0)
    shade_canvas(c, zb)
    _bevel(c, zb)
    # A red drop after the word.
    d = drop_shape(276, 66, 21, 14)
    sh = sphere_shade(276, 64, 26, ambient=0.1)
    c.paint(d, lambda x, y: dither(sh(x + .5, y + .5) * 0.75, BALL[:4], x, y))
    c.paint(ellipse(267, 58, 4.5, 7), 13)
    c.paint(ellipse(266.5, 57, 2.6, 4.8), 14)
    c.paint(ellipse(266, 55.5, 1.4, 2.6), 10)
    c.paint(ellipse(285, 76, 2.5, 1.5), 13)
    # Keep the gap clear for the turning letter in front of it.
    c.paint(rect(96, 16, 156, 96), 0)
    return c


def frames():
    return [letter_frame(i) for i in range(8)]
