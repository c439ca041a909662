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


def write(path, pictures):
    """pictures: list of (label, canvas, palette, is_icon)."""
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
    sheet = Image.new("RGB", (width, y + row_h + margin), BACKGROUND)
    draw = ImageDraw.Draw(sheet)
    for label, one, three, px_, py in placed:
        draw.text((px_, py), label, fill=(255, 255, 255))
        sheet.paste(one, (px_, py + 14))
        sheet.paste(three, (px_ + one.width + 6, py + 14))
    sheet.save(path)
