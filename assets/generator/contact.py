"""The contact sheet: every picture at 1x and 3x on a neutral background, labelled (for review)."""
from PIL import Image, ImageDraw

BACKGROUND = (96, 104, 112)
BOARD = (150, 160, 255)  # the board's own background, behind the tiles and icons


def _image(canvas, palette, scale, backdrop):
    img = Image.new("RGB", (canvas.width * scale, canvas.height * scale), backdrop)
    pix = img.load()
    for y in range(canvas.height):
        for x in range(canvas.width):
            if canvas.op[y][x]:
                col = palette[canvas.px[y][x]]
                for j in range(scale):
                    for i in range(scale):
                        pix[x * scale + i, y * scale + j] = col
    return img


def write(path, pictures, preview=None):
    """pictures: list of (label, canvas, palette, is_icon); preview: an RGB image of the
    game window put together, shown at 1x and 2x."""
    width = 1400
    margin, gap = 12, 14
    placed, x, y, row_h = [], margin, margin, 0
    for label, canvas, palette, is_icon in pictures:
        backdrop = BOARD if is_icon else BACKGROUND
        one = _image(canvas, palette, 1, backdrop)
        three = _image(canvas, palette, 3, backdrop)
        w = one.width + 6 + three.width
        h = max(three.height, one.height) + 14
        w = max(w, 7 * len(label))
        if x + w > width - margin:
            x, y, row_h = margin, y + row_h + gap, 0
        placed.append((label, one, three, x, y))
        x += w + gap
        row_h = max(row_h, h)
    bottom = y + row_h + margin
    if preview is not None:
        big = preview.resize((preview.width * 2, preview.height * 2), Image.NEAREST)
        placed.append(("game window put together (1x, 2x)", preview, big, margin, bottom))
        bottom += big.height + 14 + margin
    sheet = Image.new("RGB", (width, bottom), BACKGROUND)
    draw = ImageDraw.Draw(sheet)
    for label, one, three, px_, py in placed:
        draw.text((px_, py), label, fill=(255, 255, 255))
        sheet.paste(one, (px_, py + 14))
        sheet.paste(three, (px_ + one.width + 6, py + 14))
    sheet.save(path)


def _to_rgba(canvas, palette):
    img = Image.new("RGBA", (canvas.width, canvas.height), (0, 0, 0, 0))
    pix = img.load()
    for y in range(canvas.height):
        for x in range(canvas.width):
            if canvas.op[y][x]:
                pix[x, y] = palette[canvas.px[y][x]] + (255,)
    return img


def board_preview(pieces, tiles, monkey, tray, banner, portrait, experiment, palette):
    """The game window's left part and side panel roughly as the game lays them out (twips / 15),
    with a few tiles, for judging the frame, the banner and the tiles together."""
    w, h = 518, 440
    img = Image.new("RGBA", (w, h), (64, 64, 64, 255))
    draw = ImageDraw.Draw(img)
    for k in range(189):  # the board's background bands
        y = (851 + 30 * k) // 15
        draw.rectangle([16, y, 336, y + 1], fill=(150, min(255, 80 + k), 255, 255))
    draw.rectangle([352, 192, 504, 424], fill=(255, 128, 0, 255))
    draw.rectangle([352, 208, 504, 416], fill=(0, 0, 255, 255))

    def put(canvas, left, top, width, height):
        pic = _to_rgba(canvas, palette).resize((width, height), Image.NEAREST)
        img.alpha_composite(pic, (left, top))

    def tw(v):
        return (v + 7) // 15

    layout = [  # piece, left, top, width, height in twips
        (pieces[0], 0, 240, 240, 6135), (pieces[1], 5040, 240, 240, 6135),
        (pieces[1], 7560, 240, 240, 6135), (pieces[2], 240, 0, 7335, 240),
        (pieces[3], 240, 6360, 7335, 240), (pieces[4], 0, 0, 240, 240),
        (pieces[5], 7560, 0, 240, 240), (pieces[6], 0, 6360, 240, 240),
        (pieces[7], 7560, 6360, 240, 240), (pieces[8], 5040, 6360, 240, 240),
        (pieces[9], 5040, 0, 240, 240), (pieces[9], 1920, 0, 240, 240),
        (pieces[9], 480, 0, 240, 240), (pieces[10], 3130, 0, 240, 240),
        (pieces[10], 4560, 0, 240, 240),
    ]
    board = [(9, 0, 4), (9, 1, 6), (9, 2, 9), (8, 2, 1), (9, 3, 5), (9, 4, 12), (8, 4, 3),
             (9, 5, 7), (9, 6, 17), (8, 6, 0), (7, 6, 2), (5, 3, 15), (4, 1, 13), (6, 5, 11),
             (3, 4, 14), (2, 0, 16), (1, 2, 18), (8, 0, 10), (8, 5, 8)]
    for row, col, kind in board:
        put(tiles[kind], tw(240 + 720 * col), tw(840 + 480 * row), 32, 32)
    for col in range(7):
        put(tray, tw(240 + 720 * col), tw(5520), 32, 9)
    put(monkey, tw(360 + 720 * 2), tw(5640), 64, 49)
    for piece, left, top, width, height in layout:
        put(piece, tw(left), tw(top), tw(left + width) - tw(left), tw(top + height) - tw(top))
    put(banner, 16, 16, 321, 49)
    put(pieces[11], tw(360 + 720 * 3), tw(840), 16, 16)
    img.alpha_composite(portrait, (352, 16))
    img.alpha_composite(experiment, (352, 136))
    return img.crop((0, 0, w, h)).convert("RGB")
