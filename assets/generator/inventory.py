"""The table of every asset: its file under assets/, how it is made, and its resource path."""
import formats
import pictures as art
import sprites
import sounds
import tiles
import title
from paint import STANDARD


def _icons():
    """(file, [(canvas, palette)...], label) for every icon."""
    out = []
    for i, t in enumerate(tiles.master_tiles()):
        out.append(("icons/master%02d.ico" % i, [(t, STANDARD)], "Master(%d)" % i))
    for i, t in tiles.marked_master_tiles():
        out.append(("icons/master%02d_mark.ico" % i, [(t, STANDARD)], "Master(%d) marked" % i))
    out.append(("icons/saru0.ico", [(sprites.monkey(False), STANDARD)], "Saru(0)"))
    out.append(("icons/saru1.ico", [(sprites.monkey(True), STANDARD)], "Saru(1)"))
    out.append(("icons/sara.ico", [(sprites.tray(), STANDARD)], "Sara"))
    for name, label, canvas in sprites.waku_pieces():
        out.append(("icons/%s.ico" % name, [(canvas, STANDARD)], label))
    out.append(("icons/app.ico", [(art.app_icon(), STANDARD)], "application icon"))
    out.append(("icons/rank.ico", [(art.smile(32), art.SMILE_PALETTE),
                                   (art.smile(16), art.SMILE_PALETTE)], "Rank icon"))
    return out


def _bitmaps():
    out = [("bitmaps/banner.bmp", art.banner(), STANDARD, "Waku(16) banner"),
           ("bitmaps/bitmap30.bmp", art.scientist(), STANDARD, "bitmap 30")]
    out.append(("bitmaps/title_logo.bmp", title.logo(), title.TITLE_PALETTE, "Image1 title logo"))
    for i, frame in enumerate(title.frames()):
        out.append(("bitmaps/bitmap%d.bmp" % (21 + i), frame, title.TITLE_PALETTE,
                    "bitmap %d" % (21 + i)))
    for i in range(3):
        out.append(("bitmaps/bitmap%d.bmp" % (31 + i), art.experiment(i), STANDARD,
                    "bitmap %d" % (31 + i)))
    return out


def pictures():
    pics = []
    for path, images, label in _icons():
        for canvas, palette in images:
            pics.append((label, canvas, palette, True))
    for path, canvas, palette, label in _bitmaps():
        pics.append((label, canvas, palette, False))
    # For review only: the logo with the letter standing in its gap, as the title window shows it.
    composed = title.logo()
    composed.blit(title.letter_frame(0), 96, 16)
    pics.append(("title window: logo with bitmap 21 in its gap", composed, title.TITLE_PALETTE,
                 False))
    return pics


def build():
    files = {}
    for path, images, label in _icons():
        files[path] = formats.ico_bytes(images)
    for path, canvas, palette, label in _bitmaps():
        files[path] = formats.bmp_bytes(canvas, palette)
    for number, make, fmt_size in sounds.SOUNDS:
        files["sounds/sound%d.wav" % number] = formats.wav_bytes(make(), fmt_size)
    # The window icon is the desktop icon's PNGs at the sizes a window manager asks for: Qt reads
    # PNG without a plugin, so the first window does not wait for the ICO reader to load.
    window_icons = ["hicolor/%dx%d/mirelo.png" % (size, size) for size in art.WINDOW_ICON_SIZES]
    files["mirelo_assets.qrc"] = qrc(sorted(list(files) + window_icons))
    # The desktop icon is installed into the icon theme at every size.
    for size in art.DESKTOP_ICON_SIZES:
        files["hicolor/%dx%d/mirelo.png" % (size, size)] = formats.png_bytes(art.app_icon(size),
                                                                            STANDARD)
    return files


def qrc(paths):
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/mirelo">']
    lines += ['    <file>%s</file>' % p for p in paths]
    lines += ['</qresource>', '</RCC>', '']
    return "\n".join(lines).encode("ascii")


def board_preview():
    import contact
    from PIL import Image
    pieces = [canvas for name, label, canvas in sprites.waku_pieces()]
    portrait = contact._to_rgba(art.scientist(), STANDARD)
    experiment = contact._to_rgba(art.experiment(0), STANDARD)
    return contact.board_preview(pieces, tiles.master_tiles(), sprites.monkey(False),
                                 sprites.tray(), art.banner(), portrait.resize((153, 121),
                                                                               Image.NEAREST),
                                 experiment.resize((153, 54), Image.NEAREST), STANDARD)
