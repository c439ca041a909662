"""The monkey, the tray, the frame pieces and the spout: icons of the game window."""
import math

from paint import (AQUA, BLACK, BLUE, FUCHSIA, GREEN, GREY, LIME, MAROON, NAVY, OLIVE, PURPLE,
                   RED, SILVER, TEAL, WHITE, YELLOW, Canvas, circle, clamp, dither, ellipse,
                   minus, nearest, part, polygon, rect, sphere_shade, stroke, union)
from tiles import outer_outline

# The tail: a curl beside the hip, as a path of points (x, y) on the right-hand side.
TAIL = [(21.5, 24.0), (25.0, 24.6), (27.8, 22.6), (28.6, 19.4), (27.0, 17.0), (24.8, 17.4),
        (24.2, 19.6), (25.6, 20.8)]


def monkey(back):
    """The monkey with its arms raised, from the front (dark red face, grey eyes and mouth) or
    from behind (plain yellow head); the tail curls to its right in front view, so to the
    picture's left from behind."""
    c = Canvas(32, 32, 0, opaque=False)
    fur = [OLIVE, YELLOW, YELLOW, YELLOW]
    head_shade = sphere_shade(14.0, 6.5, 10.5, ambient=0.3)
    body_shade = sphere_shade(14.0, 18.0, 8.5, ambient=0.3)
    furry = lambda sh: (lambda x, y: dither(sh(x + .5, y + .5) * 1.2, fur, x, y))
    path = TAIL if not back else [(32 - x, y) for x, y in TAIL]
    part(c, stroke(path, 1.9), YELLOW)
    # Legs and feet.
    for m in (False, True):
        f = (lambda x: 32 - x) if m else (lambda x: x)
        part(c, union(stroke([(f(12.8), 25.0), (f(11.8), 29.0)], 3.4),
                      ellipse(f(10.6), 29.6, 2.8, 1.4)),
             lambda x, y: OLIVE if y >= 29 else YELLOW)
    # Arms raised over the head, fists at the top corners.
    for m in (False, True):
        f = (lambda x: 32 - x) if m else (lambda x: x)
        arm = union(stroke([(f(10.0), 18.0), (f(3.8), 14.0), (f(3.2), 6.0)], 2.7),
                    circle(f(3.2), 3.4, 2.2))
        part(c, arm, lambda x, y: OLIVE if (x < 3 or x > 28) and y > 5 else YELLOW)
    # Body and the red loincloth.
    part(c, ellipse(16, 21, 6.6, 5.6), furry(body_shade))
    cloth = polygon([(9.4, 23), (22.6, 23), (22.2, 26), (18, 26), (16, 28.2), (14, 26),
                     (9.8, 26)] if not back else
                    [(9.4, 23), (22.6, 23), (22.2, 26.2), (9.8, 26.2)])
    part(c, cloth, lambda x, y: MAROON if y >= 25 and (x < 11 or x > 20) else RED)
    if not back:
        c.paint(rect(15, 25, 17, 27), MAROON)
    else:
        for y in range(17, 22):
            c.set(16, y, OLIVE)
    # Ears, then the head.
    for m in (False, True):
        f = (lambda x: 32 - x) if m else (lambda x: x)
        part(c, circle(f(7.7), 9.6, 2.4), YELLOW)
        if not back:
            c.paint(circle(f(7.6), 9.8, 1.1), MAROON)
    part(c, ellipse(16, 10, 7.0, 6.8), furry(head_shade))
    # A tuft of hair on top.
    for x, y in ((15, 2), (16, 2), (17, 1), (14, 2)):
        c.set(x, y, YELLOW)
    c.set(17, 0, BLACK)
    c.set(18, 1, BLACK)
    c.set(13, 2, BLACK)
    c.set(14, 1, BLACK)
    c.set(15, 1, BLACK)
    c.set(16, 1, BLACK)
    if not back:
        # The dark red face: two rounds about the eyes above a muzzle.
        face = union(circle(13.7, 9.6, 2.7), circle(18.3, 9.6, 2.7), ellipse(16, 12.8, 4.9, 3.5))
        c.paint(face, MAROON)
        for ex in (12, 18):
            c.paint(rect(ex, 8, ex + 2, 10), SILVER)
        c.set(13, 9, BLACK)
        c.set(18, 9, BLACK)
        c.set(15, 12, BLACK)
        c.set(16, 12, BLACK)
        c.paint(rect(14, 14, 18, 15), SILVER)
        c.set(13, 13, SILVER)
        c.set(18, 13, SILVER)
    outer_outline(c)
    return c


def tray():
    """A U-shaped tray in white outline; it is shown squashed to 32 x 9."""
    c = Canvas(32, 32, 0, opaque=False)
    outer = union(rect(0, 0, 32, 18), ellipse(16, 14, 16, 18))
    inner = union(rect(4.5, 0, 27.5, 16), ellipse(16, 12, 11.5, 14.5))
    body = minus(intersect_rect(outer, 0, 0, 32, 32), inner)
    c.paint(body, lambda x, y: WHITE if (x < 16 and y < 26) or y < 12 else SILVER)
    inside = minus(union(rect(2, 0, 30, 18), ellipse(16, 14, 14, 16)), inner)
    c.paint(lambda x, y: body(x, y) and not inside(x, y), GREY)
    return c


def intersect_rect(shape, x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1 and shape(x, y)


# Frame pieces: grey metal. A profile gives the shade across a bar, 0 at its outer edge.
METAL = [BLACK, GREY, SILVER, WHITE]


def rail(t):
    """A rounded rail lit from the outer side: dark rim, bright band near the outside."""
    if t < 1 or t >= 15:
        return 0.0
    return clamp(1.0 - abs(t - 4.5) / 7.5 * 0.95)


def tube(t):
    """A round tube with its highlight left of the middle (the divider and the right bar)."""
    if t < 1 or t >= 15:
        return 0.0
    return clamp(1.0 - abs(t - 6.0) / 7.0 * 0.9)


def bar(profile, vertical, reverse=False):
    c = Canvas(16, 16, 0)
    for y in range(16):
        for x in range(16):
            t = (x if vertical else y) + 0.5
            if reverse:
                t = 16 - t
            c.set(x, y, nearest(profile(t), METAL))
    return c


# The bars' highlights seen from a corner's inner point: (position, width, strength) along the
# distance d from that point. A rail's highlight lies near its outer edge (d = 11.5); the tube's
# lies left of its middle, which from the right-hand corners is d = 6.
RAIL_FROM_CORNER = (11.5, 7.5, 0.95)
TUBE_FROM_CORNER = (6.0, 7.0, 0.9)


def corner(cx, cy, vertical, horizontal):
    """A quarter turn of pipe around the inner point (cx, cy). Its highlight moves smoothly from
    where the vertical bar's lies (along the row through the inner point) to where the
    horizontal bar's lies (along the column through it), so each side meets its bar."""
    c = Canvas(16, 16, 0, opaque=False)
    for y in range(16):
        for x in range(16):
            dx, dy = abs(x + 0.5 - cx), abs(y + 0.5 - cy)
            d = math.sqrt(dx * dx + dy * dy)
            if d > 16.0:
                continue
            a = dx / (dx + dy)  # 1 beside the vertical bar, 0 beside the horizontal one
            h, w, k = (v * a + u * (1 - a) for v, u in zip(vertical, horizontal))
            s = 0.0 if d < 1 or d >= 15 else clamp(1.0 - abs(d - h) / w * k)
            c.set(x, y, nearest(s, METAL))
    return c


def top_joint(kind):
    """A coupling clamped over the top bar."""
    c = bar(rail, vertical=False)
    if kind == 1:
        for y in range(16):
            for x in range(3, 13):
                s = clamp(1.0 - abs(x + 0.5 - 6.5) / 6.5)
                s = s * 0.8 + 0.2 * rail(y + 0.5)
                c.set(x, y, nearest(s, METAL))
            c.set(2, y, BLACK)
            c.set(13, y, BLACK)
        c.paint(circle(8, 8, 2.0), GREY)
        c.set(7, 7, WHITE)
    else:
        c.paint(circle(8, 8, 6.5), BLACK)
        sh = sphere_shade(8, 8, 6.0, ambient=0.2)
        c.paint(circle(8, 8, 5.6), lambda x, y: nearest(sh(x + .5, y + .5), [GREY, SILVER, WHITE]))
        c.paint(circle(8, 8, 2.2), GREY)
        c.paint(circle(8, 8, 1.2), BLACK)
    return c


def bottom_joint():
    """Where the divider stands on the bottom bar: a T."""
    c = bar(rail, vertical=False, reverse=True)
    for y in range(0, 9):
        for x in range(16):
            c.set(x, y, nearest(tube(x + 0.5), METAL))
    for x in range(16):
        d = abs(x + 0.5 - 8)
        edge = 9 + int(math.sqrt(64 - d * d) * 0.4) if d < 8 else 9
        for y in range(9, min(16, edge)):
            if tube(x + 0.5) > 0:
                c.set(x, y, nearest(tube(x + 0.5) * 0.9, METAL))
    return c


def spout():
    """A nozzle pointing down, where the next tile comes in."""
    c = Canvas(16, 16, 0, opaque=False)
    body = polygon([(2, 0), (14, 0), (14, 4), (10.5, 8), (10.5, 14), (5.5, 14), (5.5, 8), (2, 4)])
    c.paint(body, lambda x, y: nearest(clamp(1.0 - abs(x + 0.5 - 6.5) / 6.0), [GREY, SILVER,
                                                                                 WHITE]))
    c.paint(rect(4.5, 13, 11.5, 15), lambda x, y: nearest(clamp(1.0 - abs(x + 0.5 - 6.5) / 5.0),
                                                          [GREY, SILVER, WHITE]))
    c.paint(rect(6.5, 14, 9.5, 15), BLACK)
    outer_outline(c)
    c.paint(rect(2, 0, 14, 1), GREY)
    return c


def waku_pieces():
    """(name, label, canvas) for each distinct frame piece."""
    return [
        ("waku_left", "Waku(0) left bar", bar(rail, vertical=True)),
        ("waku_divider", "Waku(1),(8) divider", bar(tube, vertical=True)),
        ("waku_top", "Waku(2) top bar", bar(rail, vertical=False)),
        ("waku_bottom", "Waku(3) bottom bar", bar(rail, vertical=False, reverse=True)),
        ("waku_corner_tl", "Waku(4)", corner(16, 16, RAIL_FROM_CORNER, RAIL_FROM_CORNER)),
        ("waku_corner_tr", "Waku(5)", corner(0, 16, TUBE_FROM_CORNER, RAIL_FROM_CORNER)),
        ("waku_corner_bl", "Waku(6)", corner(16, 0, RAIL_FROM_CORNER, RAIL_FROM_CORNER)),
        ("waku_corner_br", "Waku(7)", corner(0, 0, TUBE_FROM_CORNER, RAIL_FROM_CORNER)),
        ("waku_joint_bottom", "Waku(9) joint", bottom_joint()),
        ("waku_joint_top", "Waku(10-12) joint", top_joint(1)),
        ("waku_joint_top2", "Waku(13),(14) joint", top_joint(2)),
        ("waku_spout", "Waku(15) spout", spout()),
    ]
