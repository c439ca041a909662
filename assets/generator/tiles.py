"""The 19 tile pictures (32 x 32 icons): drops, flasks, blasts and the gold coin."""
import math

from paint import (AQUA, BLACK, BLUE, FUCHSIA, GREEN, GREY, LIME, MAROON, NAVY, OLIVE, RED,
                   SILVER, WHITE, YELLOW, Canvas, Rng, atan2, circle, clamp, dither, drop,
                   ellipse, minus, polygon, sphere_shade, sq, stroke, union, PI, sin, cos)

# Shading ramps of the four liquids, dark to light, and the colour of a highlight.
LIQUIDS = {
    "blue": {"ramp": [NAVY, BLUE, BLUE, AQUA], "light": AQUA, "edge": NAVY},
    "red": {"ramp": [MAROON, RED, RED, RED], "light": WHITE, "edge": MAROON},
    "green": {"ramp": [GREEN, LIME, LIME, LIME], "light": WHITE, "edge": GREEN},
    "yellow": {"ramp": [OLIVE, YELLOW, YELLOW, YELLOW], "light": WHITE, "edge": OLIVE},
}


def outer_outline(c, colour=BLACK, diagonal=False):
    """Adds an outline around everything drawn, in the transparent pixels beside it."""
    add = []
    for y in range(c.height):
        for x in range(c.width):
            if c.op[y][x]:
                continue
            n = [(1, 0), (-1, 0), (0, 1), (0, -1)]
            if diagonal:
                n += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
            if any(c.opaque(x + dx, y + dy) for dx, dy in n):
                add.append((x, y))
    for x, y in add:
        c.set(x, y, colour)


def drop_tile(name):
    liquid = LIQUIDS[name]
    c = Canvas(32, 32, 0, opaque=False)
    shape = drop(16, 20, 10, 2.5)
    shade = sphere_shade(15.2, 18.8, 11.5, ambient=0.05)
    c.paint(shape, lambda x, y: dither(shade(x + 0.5, y + 0.5) * 1.08, liquid["ramp"], x, y))
    # A light catching the far rim below, then the bright highlight at the top left.
    rim = minus(circle(16, 20, 9.6), circle(15.1, 19.0, 9.4))
    c.paint(lambda x, y: rim(x, y) and x > 16 and y > 22, liquid["ramp"][-1])
    c.paint(ellipse(11.6, 15.6, 2.6, 3.6), liquid["light"] if name == "blue" else WHITE)
    c.paint(ellipse(12.4, 13.4, 1.0, 1.9), WHITE)
    c.paint(ellipse(11.3, 21.0, 1.1, 1.1), liquid["light"])
    outer_outline(c)
    return c


# The flask: a ball-shaped body with a short neck and a lip.
BODY = (16.0, 20.5, 10.5)
NECK = (12.5, 19.5, 3.0, 11.0)


def flask_shape():
    cx, cy, r = BODY
    x0, x1, y0, y1 = NECK
    return union(circle(cx, cy, r), lambda x, y: x0 <= x <= x1 and y0 <= y <= y1,
                 lambda x, y: 11.0 <= x <= 21.0 and 1.0 <= y <= 3.6)


def flask_tile(fill=None, level=None, spoiled=False):
    """An empty flask, or one holding liquid up to the level (a fraction of the body's height)."""
    cx, cy, r = BODY
    c = Canvas(32, 32, 0, opaque=False)
    outside = flask_shape()
    inner = union(circle(cx, cy, r - 1.6), lambda x, y: 13.9 <= x <= 18.1 and 3.5 <= y <= 13.0)
    glass = minus(outside, inner)
    # The glass wall: light on the upper left, darker on the lower right.
    shade = sphere_shade(cx, cy, r, ambient=0.35)
    c.paint(glass, lambda x, y: SILVER if shade(x + 0.5, y + 0.5) > 0.55 else GREY)
    c.paint(lambda x, y: 10.9 <= x <= 21.1 and 1.0 <= y <= 3.6,
            lambda x, y: WHITE if y < 2 else SILVER)
    if spoiled:
        rng = Rng(6)
        c.paint(lambda x, y: inner(x, y) and y >= 6.0,
                lambda x, y: dither(0.25 + 0.55 * sphere_shade(cx, cy - 1, r)(x + .5, y + .5),
                                    [GREY, SILVER], x, y))
        specks = [(12, 18), (17, 15), (20, 20), (14, 24), (19, 27), (10, 22), (22, 24), (16, 21),
                  (15, 9), (17, 11), (13, 28), (21, 17)]
        for sx, sy in specks:
            c.set(sx, sy, WHITE)
        for _ in range(6):
            x, y = rng.randint(10, 22), rng.randint(13, 28)
            if inner(x + .5, y + .5):
                c.set(x, y, WHITE)
        c.paint(lambda x, y: inner(x, y) and 6.0 <= y < 7.0, SILVER)
    elif fill:
        liquid = LIQUIDS[fill]
        top = cy + r - 1.6 - level * (2 * r - 3.2)
        lshade = sphere_shade(cx - 1.5, cy - 2.5, r + 1, ambient=0.1)
        c.paint(lambda x, y: inner(x, y) and y >= top,
                lambda x, y: dither(lshade(x + .5, y + .5) * 1.1, liquid["ramp"], x, y))
        # The surface of the liquid catches the light.
        c.paint(lambda x, y: inner(x, y) and top <= y < top + 1.0,
                liquid["ramp"][-1] if fill != "blue" else AQUA)
        c.paint(lambda x, y: inner(x, y) and top <= y < top + 1.0 and x < cx - 4, WHITE)
    # Reflections on the glass, drawn over whatever is inside.
    arc = minus(circle(cx, cy, r - 2.2), circle(cx + 1.2, cy + 1.2, r - 2.2))
    c.paint(lambda x, y: arc(x, y) and x < cx - 1 and y < cy + 2, WHITE)
    c.paint(lambda x, y: 14.0 <= x < 15.0 and 4.0 <= y < 9.0, WHITE)
    c.set(21, 25, SILVER)
    c.set(22, 24, SILVER)
    outer_outline(c)
    return c


def burst_points(cx, cy, spikes, r_out, r_in, jitter, seed, phase=0.0):
    rng = Rng(seed)
    pts = []
    for i in range(spikes * 2):
        a = phase + PI * i / spikes
        rr = (r_out if i % 2 == 0 else r_in) * (1 - jitter * rng.uniform())
        pts.append((cx + rr * cos(a), cy + rr * sin(a)))
    return pts


def explosion_tile(ramp_out, ramp_mid, core, seed):
    c = Canvas(32, 32, 0, opaque=False)
    outer = polygon(burst_points(16, 16, 11, 15.5, 8.5, 0.22, seed, 0.2))
    mid = polygon(burst_points(16, 16, 9, 11.5, 6.0, 0.25, seed + 1, 0.55))
    inner = polygon(burst_points(16, 16, 7, 7.5, 4.2, 0.2, seed + 2, 0.1))
    c.paint(outer, lambda x, y: dither(0.9 - (sq(x - 15.5) + sq(y - 15.5)) / 300,
                                       ramp_out, x, y))
    c.paint(mid, lambda x, y: dither(1.1 - (sq(x - 15.5) + sq(y - 15.5)) / 110,
                                     ramp_mid, x, y))
    c.paint(inner, core[0])
    c.paint(circle(16, 16, 3.6), core[1])
    # Flying sparks.
    for sx, sy in [(3, 5), (28, 4), (29, 27), (2, 26), (16, 0), (30, 15)]:
        c.set(sx, sy, ramp_mid[-1])
    outer_outline(c)
    return c


def splash_tile():
    """Water thrown upwards: a crown of spikes from a pool, with drops flying off the tips."""
    c = Canvas(32, 32, 0, opaque=False)
    crown = polygon([(2.5, 27), (3.5, 16), (7, 22), (8.5, 9.5), (12, 19.5), (16, 4.5), (20, 19.5),
                     (23.5, 9.5), (25, 22), (28.5, 16), (29.5, 27)])
    pool = ellipse(16, 27, 14, 3.6)
    body = union(crown, pool)
    shade = lambda x, y: 0.35 + 0.45 * (31 - y) / 31 + 0.3 * clamp(1 - abs(x - 16) / 10)
    c.paint(body, lambda x, y: dither(shade(x + .5, y + .5), [NAVY, BLUE, BLUE, AQUA], x, y))
    # Light running up the left side of each spike.
    for (bx, by), (tx, ty) in [((5, 25), (3.8, 17.5)), ((10, 23), (8.8, 11.5)),
                               ((15.2, 22), (15.6, 7)), ((21, 23), (23.0, 11.5)),
                               ((26.5, 25), (28.0, 18))]:
        c.paint(lambda x, y, bx=bx, by=by, tx=tx, ty=ty: body(x, y) and
                abs((x - bx) - (tx - bx) * (y - by) / (ty - by)) < 0.7 and ty <= y <= by, AQUA)
    c.paint(ellipse(16, 26.6, 10, 1.4), AQUA)
    c.paint(ellipse(16, 26.2, 6, 0.7), WHITE)
    c.set(15, 9, WHITE)
    c.set(15, 10, WHITE)
    for dx, dy, r in [(3.6, 12.2, 1.4), (8.6, 5.6, 1.6), (16, 1.6, 1.4), (23.4, 5.6, 1.6),
                      (28.4, 12.2, 1.4), (12.2, 8.5, 0.9), (19.8, 8.5, 0.9)]:
        c.paint(circle(dx, dy, r), AQUA)
        c.set(int(dx - 0.5), int(dy - 0.5), WHITE)
    outer_outline(c)
    return c


def g_letter(u, v):
    """A bold "G" in the unit square around its centre (v grows downwards)."""
    r = math.sqrt(u * u + v * v)
    a = atan2(-v, u)  # upwards positive
    ring = 0.40 <= r <= 0.86 and not (0.0 < a < 0.80)
    bar = -0.05 <= v <= 0.20 and 0.02 <= u <= 0.86
    stub = 0.47 <= u <= 0.86 and 0.0 <= v <= 0.5 and r <= 0.86
    return ring or bar or stub


def coin_tile(turned=False):
    c = Canvas(32, 32, 0, opaque=False)
    cx, cy, ry = 16.0, 16.0, 14.0
    rx = 5.5 if turned else 14.0
    squeeze = rx / ry
    if turned:
        # The coin's edge shows as a band beside the narrow face.
        edge = ellipse(cx + 2.0, cy, rx, ry)
        c.paint(lambda x, y: edge(x, y) and x > cx, lambda x, y: dither(
            0.3 + 0.3 * (1 - abs(y - cy) / ry), [MAROON, OLIVE, OLIVE], x, y))
        c.paint(lambda x, y: edge(x, y) and x > cx + 0.5 and int(y) % 3 == 0, MAROON)
    face = ellipse(cx, cy, rx, ry)
    shade = lambda x, y: 1.0 - 0.5 * clamp(((x - cx) / rx + (y - cy) / ry + 0.3) / 1.6)
    c.paint(face, lambda x, y: dither(shade(x + .5, y + .5), [OLIVE, YELLOW, YELLOW], x, y))
    # The raised rim and the embossed letter.
    rim_in = ellipse(cx, cy, rx - 2.2 * squeeze - 0.3, ry - 2.2)
    c.paint(minus(face, rim_in), lambda x, y: YELLOW if (x + .5 - cx) / rx + (y + .5 - cy) / ry
            < -0.2 else OLIVE)
    inner = ellipse(cx, cy, rx - 2.2 * squeeze - 0.3, ry - 2.2)
    scale = ry - 3.0
    letter = lambda x, y: inner(x, y) and g_letter((x - cx) / (scale * squeeze), (y - cy) / scale)
    shifted = lambda x, y: letter(x + 1, y + 1)
    c.paint(lambda x, y: shifted(x, y) and not letter(x, y), WHITE if not turned else YELLOW)
    c.paint(letter, OLIVE)
    c.paint(lambda x, y: letter(x, y) and not letter(x - 1, y - 1), MAROON)
    # A glint.
    gx = cx - rx * 0.55
    c.paint(lambda x, y: abs(x - gx) + abs(y - (cy - ry * 0.55)) * (1.0 if not turned else 0.6)
            <= 1.6, WHITE)
    outer_outline(c)
    return c


def master_tiles():
    """Master(0..18) in order."""
    tiles = [drop_tile(n) for n in ("blue", "red", "green", "yellow")]
    tiles.append(flask_tile())
    tiles.append(flask_tile(spoiled=True))
    for n in ("blue", "red", "green", "yellow"):
        tiles.append(flask_tile(n, 0.3))
        tiles.append(flask_tile(n, 0.67))
    tiles.append(splash_tile())
    tiles.append(explosion_tile([MAROON, RED, RED], [RED, YELLOW, YELLOW], (YELLOW, WHITE), 15))
    tiles.append(explosion_tile([GREEN, GREEN, LIME], [GREEN, LIME, LIME], (LIME, WHITE), 16))
    tiles.append(coin_tile())
    tiles.append(coin_tile(turned=True))
    return tiles


# The colour marks (the player's option): a small shape of each colour, white on a black square
# in the tile's lower right corner, so that the four colours differ by shape as well as by hue.
# 7 x 7 pixels inside a one-pixel black rim, whole pixels only, so they stay crisp when the game
# doubles or triples its pictures.
MARK_SHAPES = {
    "blue": ["..###..",   # a disc
             ".#####.",
             "#######",
             "#######",
             "#######",
             ".#####.",
             "..###.."],
    "red": ["...#...",    # a triangle
            "...#...",
            "..###..",
            "..###..",
            ".#####.",
            ".#####.",
            "#######"],
    "green": ["#######",  # a hollow square
              "#.....#",
              "#.....#",
              "#.....#",
              "#.....#",
              "#.....#",
              "#######"],
    "yellow": ["##...##",  # a cross
               "###.###",
               ".#####.",
               "..###..",
               ".#####.",
               "###.###",
               "##...##"],
}
MARK_LEFT, MARK_TOP = 22, 22  # the rim's top left pixel; the rim is 9 x 9
MARK_SIZE = 9

# The colour each marked Master picture belongs to; the empty (4) and spoiled (5) flasks have none.
MARK_COLOURS = {0: "blue", 1: "red", 2: "green", 3: "yellow",
                6: "blue", 7: "blue", 8: "red", 9: "red", 10: "green", 11: "green",
                12: "yellow", 13: "yellow",
                14: "blue", 15: "red", 16: "green", 17: "yellow", 18: "yellow"}


def marked(tile, colour):
    """A copy of `tile` with `colour`'s mark in its corner; the rest of the picture unchanged."""
    c = Canvas(tile.width, tile.height, 0, opaque=False)
    for y in range(tile.height):
        for x in range(tile.width):
            if tile.op[y][x]:
                c.set(x, y, tile.px[y][x])
    for dy in range(MARK_SIZE):
        for dx in range(MARK_SIZE):
            inside = 1 <= dx <= 7 and 1 <= dy <= 7
            on = inside and MARK_SHAPES[colour][dy - 1][dx - 1] == "#"
            c.set(MARK_LEFT + dx, MARK_TOP + dy, WHITE if on else BLACK)
    return c


def marked_master_tiles():
    """(index, picture) for every Master picture that has a colour, with its mark."""
    tiles = master_tiles()
    return [(i, marked(tiles[i], MARK_COLOURS[i])) for i in sorted(MARK_COLOURS)]
