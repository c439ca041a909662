"""The larger pictures in the standard palette: banner, scientist, experiment frames, app icon;
and the hi-score window's smiling face with its own palette."""
import math

from paint import (AQUA, BLACK, BLUE, FUCHSIA, GREEN, GREY, LIME, MAROON, NAVY, OLIVE, PURPLE,
                   RED, SILVER, TEAL, WHITE, YELLOW, PI, Canvas, Rng, atan2, circle, clamp, cos,
                   dither, ellipse, intersect, minus, nearest, part, polygon, rect, sin,
                   sphere_shade, stroke, union)
from tiles import outer_outline

GLASS = [GREY, SILVER, WHITE]


def _glass_ball(c, cx, cy, r, ramp):
    sh = sphere_shade(cx, cy, r, ambient=0.15)
    c.paint(circle(cx, cy, r), lambda x, y: dither(sh(x + .5, y + .5), ramp, x, y))
    c.paint(ellipse(cx - r * 0.38, cy - r * 0.42, r * 0.22, r * 0.16), WHITE)
    c.paint(ellipse(cx + r * 0.35, cy + r * 0.45, r * 0.18, r * 0.10), ramp[-1])


def _liquid_vessel(c, body, level_y, ramp, glass_edge, x_light):
    """Glass `body` (a shape), liquid below level_y, outline and a highlight streak."""
    c.paint(lambda x, y: body(x, y) and y >= level_y,
            lambda x, y: dither(0.9 - 0.5 * clamp((x - x_light) / 30.0) - 0.2 * clamp(
                (y - level_y) / 30.0), ramp, x, y))
    c.paint(lambda x, y: body(x, y) and y < level_y, lambda x, y: None)
    c.paint(lambda x, y: body(x, y) and level_y <= y < level_y + 1, ramp[-1])


def banner():
    """Laboratory apparatus across the top of the board, 321 x 41."""
    w, h = 321, 41
    c = Canvas(w, h, BLACK)
    c.each(lambda x, y: dither(0.55 * (y / h) * math.sqrt(y / h), [BLACK, NAVY], x, y))
    # The rack: two rails with uprights.
    def pipe(y0, y1):
        c.paint(rect(20, y0, 301, y1), lambda x, y: nearest(
            clamp(1.0 - abs(y + 0.5 - (y0 + (y1 - y0) * 0.35)) / (y1 - y0) * 1.6), GLASS))
    for x0 in (50, 110, 160, 210, 270):
        c.paint(rect(x0, 12, x0 + 3, 38), lambda x, y: nearest(
            clamp(1.0 - abs(x + 0.5 - (x0 + 1)) / 2.5), GLASS))
    pipe(12, 15)
    pipe(35, 39)
    # Connecting tubes above the flasks.
    tube = stroke([(38, 16), (58, 6), (90, 6), (108, 4), (140, 4), (160, 7), (190, 7), (212, 4),
                   (250, 4), (265, 8), (283, 16)], 2.2)
    c.paint(tube, SILVER)
    c.paint(stroke([(60, 5.5), (88, 5.5), (140, 3.5), (190, 6.5), (250, 3.5)], 0.8), WHITE)
    # Flasks: magenta round-bottomed, yellow conical, red tall, teal round.
    def flask_outline(shape):
        ring = intersect(shape, lambda x, y: any(not shape(x + dx, y + dy)
                                             for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))))
        c.paint(ring, lambda x, y: WHITE if x < 0 else SILVER)

    flasks = []
    # 1: magenta round flask
    s1 = union(circle(80, 26, 11), rect(76, 6, 84, 17))
    flasks.append((s1, 22, [PURPLE, FUCHSIA, FUCHSIA, WHITE], 72))
    # 2: yellow conical flask
    s2 = union(polygon([(126, 36), (154, 36), (144, 17), (144, 6), (136, 6), (136, 17)]))
    flasks.append((s2, 22, [OLIVE, YELLOW, YELLOW, WHITE], 128))
    # 3: red tall bottle with a round belly
    s3 = union(ellipse(185, 28, 12, 9), rect(180, 8, 190, 22))
    flasks.append((s3, 23, [MAROON, RED, RED, WHITE], 175))
    # 4: teal round flask with a side arm
    s4 = union(circle(236, 25, 11.5), rect(232, 5, 240, 16))
    flasks.append((s4, 21, [NAVY, TEAL, AQUA, WHITE], 228))
    for shape, level, ramp, xl in flasks:
        c.paint(shape, lambda x, y: dither(0.25, [BLACK, NAVY], x, y))
        _liquid_vessel(c, shape, level, ramp, SILVER, xl)
        flask_outline(shape)
    c.paint(stroke([(74, 25), (74, 30)], 1.5), WHITE)
    c.paint(stroke([(137, 24), (133, 32)], 1.2), WHITE)
    c.paint(stroke([(177, 25), (177, 31)], 1.5), WHITE)
    c.paint(stroke([(229, 22), (229, 29)], 1.5), WHITE)
    # Bubbles rising in the liquids.
    for bx, by in [(83, 25), (86, 29), (141, 29), (146, 32), (188, 27), (240, 24), (233, 28)]:
        c.set(bx, by, WHITE)
    for bx, by in [(82, 2), (141, 1), (186, 3)]:
        c.paint(circle(bx + .5, by + .5, 1.2), SILVER)
    # A blue glass sphere at each end.
    for cx in (19, 301):
        c.paint(rect(cx - 3, 35, cx + 4, 41), lambda x, y: nearest(
            clamp(1.0 - abs(x + 0.5 - cx) / 4), GLASS))
        _glass_ball(c, cx, 19, 17, [NAVY, BLUE, BLUE, AQUA])
        c.paint(minus(circle(cx, 19, 17), circle(cx, 19, 16)), NAVY)
    return c


def _spiral(cx, cy, r, turns, width):
    """Points on an Archimedean spiral, as a shape test."""
    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.sqrt(dx * dx + dy * dy)
        if d > r:
            return False
        a = atan2(dy, dx)
        step = r / turns
        # distance from the nearest arm of r = step * (a / 2pi + k)
        base = step * (a + PI) / (2 * PI)
        k = math.floor((d - base) / step + 0.5)
        return abs(d - (base + k * step)) <= width / 2
    return inside


def scientist():
    """Bitmap 30: the scientist's portrait, 149 x 121."""
    w, h = 149, 121
    c = Canvas(w, h, RED)
    cx, cy = 74.0, 62.0
    # Rays of red and magenta from behind the head.
    c.each(lambda x, y: FUCHSIA if int(((atan2(y + .5 - cy, x + .5 - cx) + PI) / (2 * PI)) * 18)
           % 2 else RED)
    # Lab coat at the bottom, with a shirt and a red bow tie.
    part(c, ellipse(74, 136, 70, 32), lambda x, y: dither(0.95 - 0.5 * clamp((x - 40) / 110.0),
                                                         [SILVER, WHITE], x, y))
    part(c, polygon([(58, 104), (74, 121), (90, 104)]), WHITE)
    part(c, polygon([(68, 110), (74, 121), (80, 110)]), BLUE)
    part(c, polygon([(62, 107), (74, 111), (86, 107), (86, 117), (74, 113), (62, 117)]), RED)
    part(c, circle(74, 112, 2.6), MAROON)
    c.paint(stroke([(52, 105), (70, 121)], 1.2), GREY)
    c.paint(stroke([(96, 105), (78, 121)], 1.2), GREY)
    # Wild white hair: spikes all round the upper head.
    rng = Rng(30)
    pts = []
    n = 30
    for i in range(n + 1):
        a = PI * 0.90 + (PI * 1.20) * i / n
        rr = (48 + 12 * rng.uniform()) if i % 2 == 0 else 35 + 5 * rng.uniform()
        pts.append((cx + rr * cos(a), cy + 4 + rr * sin(a) * 0.9))
    pts.append((cx + 36, cy + 26))
    pts.append((cx - 36, cy + 26))
    hair_shade = lambda x, y: 1.05 - 0.7 * clamp(((x - cx) * 0.6 + (y - cy + 30)) / 70.0)
    part(c, polygon(pts), lambda x, y: dither(hair_shade(x + .5, y + .5), [GREY, SILVER, WHITE,
                                                                           WHITE], x, y))
    # Ears and face.
    for ex in (44, 104):
        part(c, ellipse(ex, 68, 7, 9), YELLOW)
        c.paint(ellipse(ex + (1 if ex < cx else -1), 68, 3, 5), OLIVE)
    fs = sphere_shade(cx - 8, 60, 40, ambient=0.1)
    part(c, ellipse(cx, 70, 29, 31), lambda x, y: dither(0.6 + 1.3 * fs(x + .5, y + .5),
                                                        [OLIVE, YELLOW, YELLOW], x, y))
    # Goggles with spirals, on a strap.
    c.paint(rect(44, 55, 105, 60), BLACK)
    for gx in (60.5, 88.5):
        c.paint(circle(gx, 58, 13.5), BLACK)
        c.paint(circle(gx, 58, 12), lambda x, y, gx=gx: nearest(
            sphere_shade(gx, 58, 12, ambient=0.3)(x + .5, y + .5), [GREY, SILVER, WHITE]))
        c.paint(circle(gx, 58, 9.5), WHITE)
        c.paint(_spiral(gx, 58, 9.5, 3.0, 1.5), BLACK)
        c.paint(ellipse(gx - 5, 52, 2, 1.3), WHITE)
    c.paint(rect(73, 56, 76, 60), BLACK)
    # Bristling eyebrows above the goggles.
    part(c, stroke([(47, 42), (55, 38), (67, 41)], 2.6), WHITE)
    part(c, stroke([(82, 41), (94, 38), (102, 42)], 2.6), WHITE)
    # Nose and a wide grin.
    nose = ellipse(cx, 77, 6.5, 5.5)
    part(c, nose, lambda x, y: OLIVE if (x + .5 - cx) + (y + .5 - 77) * 1.2 > 5 else YELLOW)
    c.paint(ellipse(cx - 2.5, 75, 1.6, 1.2), WHITE)
    mouth = intersect(ellipse(cx, 86, 17, 12), lambda x, y: y >= 86)
    c.paint(mouth, BLACK)
    c.paint(intersect(ellipse(cx, 86, 15.5, 10.5), lambda x, y: y >= 87), MAROON)
    c.paint(intersect(ellipse(cx, 95.5, 8, 4), mouth, lambda x, y: y < 97), RED)
    c.paint(intersect(ellipse(cx, 86, 15.5, 10.5), rect(60, 87, 89, 90)), WHITE)
    for tx in range(62, 88, 4):
        c.set(tx, 89, SILVER)
    c.set(57, 84, BLACK)
    c.set(91, 84, BLACK)
    return c


def _hand(c, cx, cy, mirror):
    """A yellow hand with a white coat sleeve, coming in from the side, fingers curled."""
    s = -1 if mirror else 1
    sleeve = polygon([(cx - s * 34, cy - 9), (cx - s * 8, cy - 7), (cx - s * 8, cy + 9),
                      (cx - s * 34, cy + 11)])
    part(c, sleeve, lambda x, y: dither(0.95 - 0.45 * clamp((y - cy + 9) / 20.0),
                                        [SILVER, WHITE], x, y))
    part(c, rect(min(cx - s * 11, cx - s * 7), cy - 8, max(cx - s * 11, cx - s * 7), cy + 10),
         lambda x, y: WHITE if y < cy - 4 else SILVER)
    part(c, ellipse(cx, cy + 1, 6, 7.5), lambda x, y: OLIVE if y > cy + 5 else YELLOW)
    for i in range(4):
        fy = cy - 4.6 + i * 3.7
        part(c, ellipse(cx + s * 5.5, fy, 4.0, 1.7),
             lambda x, y, fy=fy: OLIVE if y > fy + 0.6 else YELLOW)
    part(c, ellipse(cx + s * 1.5, cy - 7.5, 2.0, 3.4), YELLOW)


def experiment(stage):
    """Bitmaps 31 to 33 (stage 0, 1, 2), 149 x 52."""
    w, h = 149, 52
    c = Canvas(w, h, BLACK)
    c.each(lambda x, y: dither(0.15 + 0.35 * (1 - y / h), [BLACK, NAVY], x, y))
    c.paint(rect(0, 46, w, h), lambda x, y: GREY if y > 46 else SILVER)
    # The beaker.
    bx0, bx1, by0, by1 = 76, 110, 12, 46
    body = rect(bx0, by0, bx1, by1)
    level = 27 if stage < 2 else 25
    # Pink is magenta lightened with white; the red poured in darkens it; then it turns yellow.
    liquid = [[PURPLE, FUCHSIA, WHITE], [MAROON, RED, FUCHSIA, WHITE],
              [OLIVE, YELLOW, WHITE]][stage]
    lit = [(0.78, 0.36), (0.72, 0.3), (0.74, 0.36)][stage]
    c.paint(body, lambda x, y: dither(0.22, [BLACK, NAVY], x, y))
    c.paint(lambda x, y: body(x, y) and y >= level, lambda x, y: dither(
        lit[0] - lit[1] * clamp((x - bx0) / (bx1 - bx0)), liquid, x, y))
    c.paint(lambda x, y: body(x, y) and level <= y < level + 1, WHITE if stage != 1 else FUCHSIA)
    # Glass walls, rim, spout and measuring marks.
    c.paint(rect(bx0 - 1, by0, bx0 + 1, by1), SILVER)
    c.paint(rect(bx1 - 1, by0, bx1 + 1, by1), GREY)
    c.paint(rect(bx0 - 1, by1 - 1, bx1 + 1, by1 + 1), SILVER)
    c.paint(rect(bx0 - 3, by0 - 1, bx1 + 2, by0 + 1), WHITE)
    c.paint(rect(bx0 - 4, by0 - 3, bx0 - 1, by0), WHITE)
    for my in range(18, 44, 6):
        c.paint(rect(bx1 - 7, my, bx1 - 2, my + 1), SILVER)
    c.paint(rect(bx0 + 3, by0 + 3, bx0 + 5, by1 - 4), WHITE)
    # The right hand steadies the beaker.
    _hand(c, 122, 31, mirror=True)
    # The test tube, upright or tipped over the beaker.
    if stage == 1:
        a0, a1 = (54.0, 20.0), (80.0, 6.0)  # bottom and mouth of the tube
    else:
        a0, a1 = (56.0, 42.0), (56.0, 6.0)
    tube = stroke([a0, a1], 8.0)
    c.paint(tube, lambda x, y: dither(0.3, [BLACK, NAVY], x, y))
    if stage == 0:
        c.paint(lambda x, y: tube(x, y) and y >= 20, lambda x, y: dither(
            0.85 - 0.5 * clamp((x - 52) / 8.0), [MAROON, RED, RED, WHITE], x, y))
    elif stage == 1:
        c.paint(lambda x, y: tube(x, y) and (x - a0[0]) * 0.9 - (y - a0[1]) * 0.2 < 14,
                lambda x, y: dither(0.7, [MAROON, RED, RED], x, y))
        stream = stroke([(82, 7), (85, 10), (86, 16), (87, 26)], 2.6)
        c.paint(stream, lambda x, y: dither(0.8, [MAROON, RED, RED, WHITE], x, y))
        for sx, sy in [(84, 25), (90, 24), (81, 24), (93, 26)]:
            c.set(sx, sy, RED)
    ring = minus(stroke([a0, a1], 8.0), stroke([a0, a1], 5.6))
    c.paint(ring, SILVER)
    c.paint(stroke([(a0[0] - 1.8, a0[1] - 2), (a1[0] - 1.8 + (a1[0] - a0[0]) * 0.0, a1[1] + 2)]
                   if stage != 1 else [(a0[0] + 1, a0[1] - 3), (a1[0] - 2, a1[1] - 1)], 0.9),
            WHITE)
    # The left hand round the tube.
    if stage == 1:
        _hand(c, 58, 16, mirror=False)
    else:
        _hand(c, 50, 30, mirror=False)
    if stage == 2:
        # Grey smoke rising from the changed liquid.
        rng = Rng(33)
        for i, (sx, sy, r) in enumerate([(92, 8, 6.5), (86, 2, 5.5), (99, 1, 5), (96, 14, 5),
                                         (104, 7, 4), (82, 10, 4.5), (110, 2, 3.5), (78, 2, 3)]):
            sh = sphere_shade(sx, sy, r, ambient=0.35)
            c.paint(circle(sx, sy, r), lambda x, y, sh=sh: dither(sh(x + .5, y + .5),
                                                                   [GREY, GREY, SILVER, WHITE],
                                                                   x, y))
        for _ in range(5):
            c.set(rng.randint(80, 106), rng.randint(16, 24), SILVER)
    return c


def app_icon(size=32):
    """Glassware on gold bars: a ball flask of red and blue, a measuring cylinder and a conical
    flask of pink. Drawn for 32 x 32 and redrawn at any other size from the same shapes, so that
    every size is crisp: edges land on whole pixels, outlines stay whole pixels wide (thicker at
    the large sizes) and the dithering stays one pixel fine."""
    k = size / 32.0
    c = Canvas(size, size, 0, opaque=False)
    thick = max(1, int(k / 2 + 0.5))

    def at(shape):
        """The shape drawn in 32 x 32 coordinates, tested at the canvas's pixel centres."""
        return lambda x, y: shape(x / k, y / k)

    def colour(fn):
        """fn(x, y, px, py): x, y the pixel in 32 x 32 coordinates, px, py on the canvas."""
        return lambda px, py: fn((px + 0.5) / k - 0.5, (py + 0.5) / k - 0.5, px, py)

    def outlined(shape, fill):
        """One part with its own black outline, `thick` pixels wide, over what is there."""
        inside = at(shape)
        if thick == 1:
            part(c, inside, fill)
            return
        mask = [[inside(x + 0.5, y + 0.5) for x in range(size)] for y in range(size)]
        for y in range(size):
            for x in range(size):
                if not mask[y][x]:
                    continue
                if all(0 <= x + dx < size and 0 <= y + dy < size and mask[y + dy][x + dx]
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    continue
                for dy in range(-thick, thick + 1):
                    for dx in range(-thick, thick + 1):
                        if dx * dx + dy * dy <= thick * thick:
                            c.set(x + dx, y + dy, BLACK)
        c.paint(inside, fill)

    def dot(x, y, index):
        c.paint(at(rect(x, y, x + 1, y + 1)), index)

    # Three gold bars: two below, one on top; a bright top face and a shaded front.
    for (x0, y0, x1) in [(0.5, 26, 15.5), (16.5, 26, 31.5), (8.5, 21, 23.5)]:
        top = polygon([(x0 + 2, y0), (x1 - 2, y0), (x1 - 1, y0 + 2), (x0 + 1, y0 + 2)])
        front = rect(x0 + 1, y0 + 2, x1 - 1, y0 + 5)
        outlined(union(top, front), colour(lambda x, y, px, py, y0=y0: (
            WHITE if y < y0 + 1 else YELLOW) if y < y0 + 2 else (OLIVE if y >= y0 + 4 else YELLOW)))
    # The measuring cylinder at the back, with a foot and marks.
    glass = lambda x, x0: WHITE if x < x0 + 1.5 else SILVER
    outlined(union(rect(14, 4, 19, 21), rect(13, 20, 20, 21)),
             colour(lambda x, y, px, py: glass(x, 14)))
    c.paint(at(rect(15, 11, 18, 20)), colour(lambda x, y, px, py: AQUA if x < 16 else TEAL))
    for my in range(6, 20, 3):
        dot(18, my, GREY)
    # The ball flask of red and blue.
    outlined(union(circle(8.0, 15.5, 6.2), rect(6.5, 5, 9.5, 11)),
             colour(lambda x, y, px, py: glass(x, 6.5)))
    c.paint(at(intersect(circle(8.0, 15.5, 5.2), lambda x, y: y >= 12.5)),
            colour(lambda x, y, px, py: (BLUE if y < 16 else RED) if (x - 8) + (y - 15.5) < 3
                   else (NAVY if y < 16 else MAROON)))
    c.paint(at(intersect(circle(8.0, 15.5, 5.2), lambda x, y: 12.5 <= y < 13.5)), AQUA)
    dot(5, 14, WHITE)
    dot(5, 15, WHITE)
    # The conical flask of pink.
    cone = polygon([(20.5, 21), (30.5, 21), (27.5, 13.5), (27.5, 8), (23.5, 8), (23.5, 13.5)])
    outlined(cone, colour(lambda x, y, px, py: glass(x, 23.5)))
    c.paint(at(intersect(polygon([(21.6, 20.2), (29.4, 20.2), (26.8, 14), (24.2, 14)]),
                         lambda x, y: y >= 15)),
            lambda px, py: dither(0.3, [FUCHSIA, WHITE], px, py))
    c.paint(at(rect(22.5, 7, 28.5, 8)), WHITE)
    c.paint(at(rect(13, 3, 20, 4)), WHITE)
    c.paint(at(rect(5.5, 4, 10.5, 5)), WHITE)
    return c


# The sizes of the desktop icon in the hicolor theme.
DESKTOP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The sizes of it the program carries as its window icon.
WINDOW_ICON_SIZES = (16, 32, 48, 64)


# The hi-score window's own palette: a warm yellow face.
SMILE_PALETTE = [
    (0, 0, 0), (96, 48, 0), (176, 96, 0), (232, 152, 0),
    (255, 200, 0), (255, 232, 40), (255, 248, 150), (255, 255, 255),
    (128, 0, 0), (208, 32, 32), (255, 128, 128), (255, 160, 96),
    (64, 32, 0), (160, 160, 160), (0, 0, 128), (192, 192, 192),
]
S_BLACK, S_BROWN, S_DARK, S_AMBER, S_GOLD, S_YELLOW, S_LIGHT, S_WHITE = range(8)
S_MAROON, S_RED, S_PINK, S_CHEEK = 8, 9, 10, 11


SMILE16 = [
    ".....KKKKKK.....",
    "...KKLLYYYYKK...",
    "..KLLWLYYYYYGK..",
    ".KLWLYYYYYYYYGK.",
    ".KLLYEYYYYEYYGK.",
    "KYLYYEYYYYEYYYGK",
    "KYYYYEYYYYEYYYGK",
    "KYYYYYYYYYYYYYGK",
    "KYEYYYYYYYYYYEGK",
    "KYYEMMMMMMMMEYGK",
    "KGYYEMMMMMMEYYGK",
    ".KGYYEMRRMEYYGK.",
    ".KGGYYEEEEYYGGK.",
    "..KGGYYYYYYGGK..",
    "...KKGGAAGGKK...",
    ".....KKKKKK.....",
]


def smile(size):
    c = Canvas(size, size, 0, opaque=False)
    if size == 16:
        c.pixmap(SMILE16, {"K": S_BROWN, "L": S_LIGHT, "W": S_WHITE, "Y": S_YELLOW,
                           "G": S_GOLD, "A": S_AMBER, "E": S_BLACK, "M": S_MAROON, "R": S_RED})
        return c
    k = size / 32.0
    cx = cy = size / 2.0
    r = 15.2 * k
    sh = sphere_shade(cx - 3 * k, cy - 4 * k, r * 1.25, ambient=0.05)
    ramp = [S_DARK, S_AMBER, S_GOLD, S_YELLOW, S_YELLOW, S_LIGHT]
    c.paint(circle(cx, cy, r), lambda x, y: nearest(sh(x + .5, y + .5) * 1.08, ramp))
    c.paint(minus(circle(cx, cy, r), circle(cx, cy, r - 1.0)), S_BROWN)
    c.paint(ellipse(cx - 6 * k, cy - 8.5 * k, 3.5 * k, 2.2 * k), S_LIGHT)
    c.paint(ellipse(cx - 6.5 * k, cy - 9 * k, 1.6 * k, 1.0 * k), S_WHITE)
    # Eyes with a glint.
    for ex in (-5.5, 5.5):
        c.paint(ellipse(cx + ex * k, cy - 3.5 * k, 2.0 * k, 3.6 * k), S_BLACK)
        c.paint(ellipse(cx + (ex - 0.6) * k, cy - 5.0 * k, 0.8, 1.0), S_WHITE)
    # Rosy cheeks.
    for ex in (-10, 10):
        c.paint(ellipse(cx + ex * k, cy + 3.5 * k, 2.6 * k, 1.6 * k), S_CHEEK)
    # The smile: a wide open mouth with a tongue.
    mo = intersect(ellipse(cx, cy + 3.0 * k, 9.2 * k, 8.2 * k), lambda x, y: y >= cy + 3.0 * k)
    c.paint(mo, S_MAROON)
    c.paint(intersect(ellipse(cx, cy + 10.0 * k, 5 * k, 3.2 * k), mo), S_RED)
    c.paint(minus(mo, ellipse(cx, cy + 3.0 * k, 8.0 * k, 7.0 * k)), S_BROWN)
    return c
