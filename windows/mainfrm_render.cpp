// Paints the game window from the game's screen model, element by element in the layout's order.
#include "windows/mainfrm_render.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/resources.h"
#include "windows/twips.h"

namespace mirelo::windows {

using namespace core;

using layout::Item;
using layout::Look;
using layout::Row;

namespace {

// Space around a label's text that italics and bold overhangs may reach.
constexpr int kTextMargin = 2;
// A label's cached image leaves more room still, so that no overhang is cut off.
constexpr int kTextImageMargin = 8;
constexpr size_t kScaledCacheLimit = 512;
// Wide pictures (the banner, the panel's pictures, the frame's top and bottom bars, a blast) are
// enlarged as they are drawn, where they show: their rows are long, so a strip at a time costs
// little more than copying a kept copy, and kept copies of them would cost a third of a megabyte
// at 1x and two megabytes at 3x. At 1x, where the pixels are few, every scaled picture is.
constexpr int kEnlargedWidth = 128;
// Narrower scaled pictures up to this many device pixels are kept: tiles, corners, trays and the
// frame's side bars, above 1x.
constexpr int kCachedPixelsLimit = 1467 * 48;
// Texts measured per font before the widths are forgotten (the score runs through many).
constexpr int kWidthCacheLimit = 256;

// A picture in the format the painter copies fastest: opaque ones without an alpha channel.
// Pictures of a few colours stay as they are, a quarter of the size: they are the wide ones,
// which the enlarger reads through their colour table.
QImage ready(const QImage& img) {
    if (img.format() == QImage::Format_Indexed8) return img;
    QImage argb = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255) return argb;
    }
    return argb.convertToFormat(QImage::Format_RGB32);
}

QRect rectPx(const TwipRect& r) { return pxRect(r.left, r.top, r.width, r.height); }

// The smallest rectangle holding every pixel of `img` (premultiplied) that is not fully clear;
// an empty one when there is none.
QRect inkBounds(const QImage& img) {
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (line[x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

// The painter in whole device pixels. At a whole scale k above 1 the painter's own scaling is
// undone and every rectangle is multiplied by k here, so that pictures and texts already at
// device size are copied rather than resampled. At 1x and at fractional scales the painter
// scales as usual.
struct MainFrmRenderer::Canvas {
    QPainter& p;
    qreal dpr;     // device pixels per logical pixel
    int k;         // the factor applied here; 1 when the painter scales
    QRect bounds;  // what is being repainted, logical pixels

    QRect dev(const QRect& r) const {
        return k == 1 ? r : QRect(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
    }
    QPoint dev(const QPoint& at) const { return at * k; }
    // The pixel ratio of a picture made at device size for this canvas.
    qreal imageDpr() const { return k == 1 ? dpr : 1.0; }
    void fill(const QRect& logical, const QColor& c) const { p.fillRect(dev(logical), c); }
    // Fills the part of `logical` that lies in `shown`.
    void fillIn(const QRegion& shown, const QRect& logical, const QColor& c) const {
        for (const QRect& r : shown)
            if (const QRect part = logical & r; !part.isEmpty()) fill(part, c);
    }
    void fillFrameIn(const QRegion& shown, const QRect& r, const QColor& c) const {
        // One pixel inside the rectangle on every side.
        fillIn(shown, QRect(r.left(), r.top(), r.width(), 1), c);
        fillIn(shown, QRect(r.left(), r.bottom(), r.width(), 1), c);
        fillIn(shown, QRect(r.left(), r.top(), 1, r.height()), c);
        fillIn(shown, QRect(r.right(), r.top(), 1, r.height()), c);
    }
};

namespace {

bool drawn(const Sprite& s) { return s.visible && s.picture >= 0 && s.picture < kMasterCount; }

const Row& rowOf(layout::Element e, int index) { return *layout::find(e, index)->row; }

// Adds `r` to a short list of rectangles, merging it with every one it overlaps.
void addMerged(std::vector<QRect>& list, QRect r) {
    if (r.isEmpty()) return;
    for (size_t i = 0; i < list.size();) {
        if (list[i].intersects(r)) {
            r = r.united(list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    list.push_back(r);
}

}  // namespace

MainFrmRenderer::MainFrmRenderer()
    : overlayRows_{{layout::Element::msgLbl, 0, 0, Look::Message, 0, 0, 0, 0},
                   {layout::Element::msgLbl, 1, 1, Look::Message, 0, 0, 0, 0}},
      overlayItems_{{&overlayRows_[0], 0, {}}, {&overlayRows_[1], 1, {}}},
      readoutFont_(layout::readoutFont()),
      messageFont_(layout::messageFont()),
      readoutMetrics_(readoutFont_),
      messageMetrics_(messageFont_) {}

const QImage& MainFrmRenderer::master(int index) const {
    QImage& img = master_[static_cast<size_t>(index)];
    if (img.isNull()) img = ready(platform::masterPicture(index, colourMarks_));
    return img;
}

void MainFrmRenderer::setColourMarks(bool on) {
    if (on == colourMarks_) return;
    colourMarks_ = on;
    for (QImage& img : master_) img = QImage();
    scaled_.clear();
    at32Bits_.clear();
}

void MainFrmRenderer::setHighContrast(bool on) {
    if (on == highContrast_) return;
    highContrast_ = on;
    texts_.clear();
}

QRect MainFrmRenderer::overlayRect() const {
    if (overlay_.isEmpty()) return {};
    const int width = textWidth(true, overlay_);
    const QPoint at = pxPoint(layout::kPausedCentre, layout::kPausedTop) - QPoint(width / 2, 0);
    const QRect text(at.x() - kTextMargin, at.y(), width + 2 * kTextMargin,
                     messageMetrics_.height());
    return text.united(text.translated(px(layout::kPausedShadowTwips), 0));
}

QRegion MainFrmRenderer::setOverlay(const QString& text, const layout::CaptionColours& colours) {
    QRegion changed = overlayRect();
    const bool recoloured = overlayRows_[0].colour != colours.text ||
                            overlayRows_[1].colour != colours.shadow;
    if (text == overlay_ && !recoloured) return {};
    overlay_ = text;
    overlayRows_[0].colour = colours.text;
    overlayRows_[1].colour = colours.shadow;
    texts_.erase(&overlayItems_[0]);
    texts_.erase(&overlayItems_[1]);
    return changed + overlayRect();
}

void MainFrmRenderer::paintOverlay(const Canvas& c, const QRegion& region) const {
    if (overlay_.isEmpty() || !region.intersects(overlayRect())) return;
    const int width = textWidth(true, overlay_);
    const QPoint at = pxPoint(layout::kPausedCentre, layout::kPausedTop) - QPoint(width / 2, 0);
    // The shadow first, then the text in front of it.
    paintText(c, overlayItems_[1], overlay_, at + QPoint(px(layout::kPausedShadowTwips), 0), true);
    paintText(c, overlayItems_[0], overlay_, at, true);
}

const QImage& MainFrmRenderer::waku(int index) const {
    QImage& img = waku_[static_cast<size_t>(index)];
    if (img.isNull()) {
        // Pieces that show the same picture share one copy, and so their scaled copies.
        const QImage source = platform::wakuPicture(index);
        for (size_t j = 0; j < waku_.size() && img.isNull(); ++j)
            if (!waku_[j].isNull() && wakuSources_[j] == source.cacheKey()) img = waku_[j];
        if (img.isNull()) img = ready(source);
        wakuSources_[static_cast<size_t>(index)] = source.cacheKey();
    }
    return img;
}

const QImage& MainFrmRenderer::saru(int pose) const {
    QImage& img = saru_[static_cast<size_t>(pose)];
    if (img.isNull()) img = ready(platform::saruPicture(pose));
    return img;
}

const QImage& MainFrmRenderer::tray() const {
    if (tray_.isNull()) tray_ = ready(platform::trayPicture());
    return tray_;
}

const QImage* MainFrmRenderer::bitmap(int number) const {
    auto it = bitmaps_.find(number);
    if (it == bitmaps_.end()) {
        const QImage img = platform::loadBitmapResource(number);
        it = bitmaps_.emplace(number, img.isNull() ? QImage() : ready(img)).first;
    }
    return it->second.isNull() ? nullptr : &it->second;
}

QPixmap MainFrmRenderer::surface() const {
    QPixmap pm(px(layout::kClientWidth), px(layout::kClientHeight));
    QPainter p(&pm);
    paintSurface(Canvas{p, 1.0, 1, pm.rect()}, QRegion(pm.rect()));
    return pm;
}

void MainFrmRenderer::paintSurface(const Canvas& c, const QRegion& region) const {
    const QColor back = QColor::fromRgb(layout::kFormBackColor);
    const int x1 = px(layout::kBandLeft), x2 = px(layout::kBandRight);
    // The strokes lie edge to edge, one under the other: where they are, the background colour
    // never shows.
    const int top = px(layout::band(0).y);
    const int bottom = px(layout::band(layout::kBandCount - 1).y) + layout::kBandStrokePixels;
    const QRect bands = bandsPainted_ ? QRect(x1, top, x2 - x1, bottom - top) : QRect();
    for (const QRect& r : region - bands) c.fill(r, back);
    if (!bandsPainted_) return;
    // Strokes top to bottom, each as wide as the surface's line, so neighbours meet.
    struct Stroke {
        QRect rect;
        QColor colour;
    };
    static const std::vector<Stroke> strokes = [x1, x2] {
        std::vector<Stroke> all;
        for (int k = 0; k < layout::kBandCount; ++k) {
            const layout::Band b = layout::band(k);
            all.push_back({QRect(x1, px(b.y), x2 - x1, layout::kBandStrokePixels),
                           QColor::fromRgb(b.colour)});
        }
        return all;
    }();
    const QRegion shown = region & bands;
    for (const QRect& r : shown) {
        // Only the strokes from the first that reaches the rectangle's top down to its bottom.
        auto stroke = std::lower_bound(
            strokes.begin(), strokes.end(), r.top(),
            [](const Stroke& s, int y) { return s.rect.bottom() < y; });
        for (; stroke != strokes.end() && stroke->rect.top() <= r.bottom(); ++stroke)
            if (const QRect part = stroke->rect & r; !part.isEmpty()) c.fill(part, stroke->colour);
    }
}

const QRegion& MainFrmRenderer::Cover::inFront(const Item& item) const {
    static const QRegion none;
    for (const auto& [shape, hidden] : inFrontOf)
        if (shape == &item) return hidden;
    return none;
}

MainFrmRenderer::Cover MainFrmRenderer::opaqueCover(const Screen& screen) const {
    // From front to back, so that each shape learns what lies in front of it.
    Cover cover;
    const std::vector<Item>& order = layout::paintOrder();
    for (auto item = order.rbegin(); item != order.rend(); ++item) {
        const Row& row = *item->row;
        const QImage* pic = nullptr;
        switch (row.look) {
            case Look::Solid:
            case Look::Hatched:
                cover.inFrontOf.emplace_back(&*item, cover.all);
                cover.all += rectPx(item->rect);
                continue;
            case Look::Picture:
                pic = row.picture == layout::Picture::Tray
                          ? &tray()
                          : &waku(row.pictureIndex < 0 ? item->index : row.pictureIndex);
                break;
            case Look::Bitmap:
                pic = bitmap(item->index == 0 ? screen.PortraitBitmap : screen.BannerBitmap);
                break;
            case Look::Backdrop:
                pic = backPic_.isNull() ? nullptr : &backPic_;
                break;
            default:
                continue;
        }
        if (pic && !pic->hasAlphaChannel()) cover.all += rectPx(item->rect);
    }
    return cover;
}

QString MainFrmRenderer::readoutText(const Row& row, const Screen& screen) {
    switch (row.text) {
        case layout::Text::Fixed:
            // The panel's headings are the same in every language but where a catalogue says.
            return QCoreApplication::translate("MainFrm", row.fixedText);
        case layout::Text::Score:
            return QString::fromStdString(screen.ScoreText);
        case layout::Text::Rankin:
            return QString::fromStdString(screen.RankinText);
        case layout::Text::Level:
            return QString::fromStdString(screen.LevelText);
        case layout::Text::Chance:
            return QString::fromStdString(screen.ChanceText);
        case layout::Text::Message:
            return {};
    }
    return {};
}

int MainFrmRenderer::textWidth(bool message, const QString& text) const {
    QHash<QString, int>& widths = message ? messageWidths_ : readoutWidths_;
    auto it = widths.constFind(text);
    if (it != widths.constEnd()) return *it;
    if (widths.size() >= kWidthCacheLimit) widths.clear();
    const int w = (message ? messageMetrics_ : readoutMetrics_).horizontalAdvance(text);
    widths.insert(text, w);
    return w;
}

QRect MainFrmRenderer::readoutRect(const Item& item, const QString& text) const {
    const QPoint at = pxPoint(item.rect.left, item.rect.top);
    return QRect(at.x() - kTextMargin, at.y(), textWidth(false, text) + 2 * kTextMargin,
                 readoutMetrics_.height());
}

QRect MainFrmRenderer::messageRect(const MessageLabel& label) const {
    const QPoint at = pxPoint(label.left, label.top);
    const QString text = QString::fromStdString(label.text);
    return QRect(at.x() - kTextMargin, at.y(), textWidth(true, text) + 2 * kTextMargin,
                 messageMetrics_.height());
}

std::vector<QRect> MainFrmRenderer::changedRects(const Screen& before, const Screen& after) const {
    std::vector<QRect> rects;
    for (int k = 0; k < kSpriteCount; ++k) {
        const Sprite& a = before.Spright[k];
        const Sprite& b = after.Spright[k];
        if (a == b) continue;
        if (drawn(a)) addMerged(rects, rectPx(a.rect()));
        if (drawn(b)) addMerged(rects, rectPx(b.rect()));
    }
    if (before.SaruLeft != after.SaruLeft || before.SaruPicture != after.SaruPicture) {
        const Row& monkey = rowOf(layout::Element::SaruM, 0);
        addMerged(rects, pxRect(before.SaruLeft, monkey.top, monkey.width, monkey.height));
        addMerged(rects, pxRect(after.SaruLeft, monkey.top, monkey.width, monkey.height));
    }
    if (before.SpoutLeft != after.SpoutLeft) {
        const Row& spout = rowOf(layout::Element::Waku, layout::kSpoutIndex);
        addMerged(rects, pxRect(before.SpoutLeft, spout.top, spout.width, spout.height));
        addMerged(rects, pxRect(after.SpoutLeft, spout.top, spout.width, spout.height));
    }
    if (before.PortraitBitmap != after.PortraitBitmap)
        addMerged(rects, rectPx(layout::find(layout::Element::Img, 0)->rect));
    if (before.BannerBitmap != after.BannerBitmap)
        addMerged(rects, rectPx(layout::find(layout::Element::Img, 1)->rect));
    for (const Item& item : layout::paintOrder()) {
        if (item.row->look != Look::Readout || item.row->text == layout::Text::Fixed) continue;
        const QString was = readoutText(*item.row, before);
        const QString is = readoutText(*item.row, after);
        if (was == is) continue;
        addMerged(rects, readoutRect(item, was));
        addMerged(rects, readoutRect(item, is));
    }
    for (size_t n = 0; n < before.msgLbl.size(); ++n) {
        const MessageLabel& a = before.msgLbl[n];
        const MessageLabel& b = after.msgLbl[n];
        if (a == b) continue;
        if (a.visible) addMerged(rects, messageRect(a));
        if (b.visible) addMerged(rects, messageRect(b));
    }
    return rects;
}

const QImage& MainFrmRenderer::scaledPicture(const QImage& picture, const QSize& size,
                                             const Canvas& c) const {
    auto key = std::make_tuple(picture.cacheKey(), size.width(), size.height());
    auto it = scaled_.find(key);
    if (it == scaled_.end() || it->second.devicePixelRatio() != c.imageDpr()) {
        // Blasts stretch sprites to a handful of sizes; keep the cache from growing without end.
        if (scaled_.size() > kScaledCacheLimit) scaled_.clear();
        QImage img = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        img.setDevicePixelRatio(c.imageDpr());
        it = scaled_.insert_or_assign(key, std::move(img)).first;
    }
    return it->second;
}

void MainFrmRenderer::drawScaled(const Canvas& c, const QImage& picture,
                                 const QRect& target) const {
    const QSize size = (QSizeF(target.size()) * c.dpr).toSize();
    const bool oneToOne = c.imageDpr() == 1.0;  // the painter maps pixels onto device pixels
    const bool atOne = oneToOne && c.k == 1;
    if (oneToOne && size != picture.size() && (atOne || size.width() >= kEnlargedWidth)) {
        enlarger_.draw(c.p, c.dev(target), picture, c.dev(c.bounds));
        return;
    }
    // Elsewhere a picture of few colours is scaled at 32 bits, as it always was: the painter
    // samples a colour table a little differently.
    const bool resampled = size != picture.size();
    const QImage& pic =
        resampled && picture.format() == QImage::Format_Indexed8 ? at32Bits(picture) : picture;
    if (size.width() * size.height() > kCachedPixelsLimit) {
        // The painter scales it as it is drawn, where it shows.
        c.p.drawImage(c.dev(target), pic);
        return;
    }
    c.p.drawImage(c.dev(target.topLeft()), scaledPicture(pic, size, c));
}

const QImage& MainFrmRenderer::at32Bits(const QImage& picture) const {
    QImage& wide = at32Bits_[picture.cacheKey()];
    if (wide.isNull())
        wide = picture.convertToFormat(picture.hasAlphaChannel()
                                           ? QImage::Format_ARGB32_Premultiplied
                                           : QImage::Format_RGB32);
    return wide;
}

void MainFrmRenderer::paint(QPainter& p, const Screen& screen, const QRegion& region) const {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int whole = static_cast<int>(std::lround(dpr));
    const bool inDevicePixels = whole > 1 && std::abs(dpr - whole) < 1e-9;
    // The drawing surface lies behind every element: it is painted only where no opaque one
    // hides it, and likewise the shapes.
    const Cover cover = opaqueCover(screen);
    // One rectangle of the region at a time, each under a clip of that rectangle alone: under a
    // clip of several rectangles the painter draws every picture through its general path,
    // which hands the pixels out to a pool of threads, a dozen wake-ups for each picture. (At a
    // fractional scale a logical rectangle's clip would not fall on whole device pixels: there
    // the region is painted in one go, as the system clips it.)
    const bool wholeScale = std::abs(dpr - whole) < 1e-9;
    const QList<QRect> parts =
        wholeScale && region.rectCount() > 1 ? QList<QRect>(region.begin(), region.end())
                                              : QList<QRect>{region.boundingRect()};
    for (const QRect& part : parts) {
        p.save();
        if (parts.size() > 1) p.setClipRect(part, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (inDevicePixels) p.scale(1.0 / whole, 1.0 / whole);
        const Canvas c{p, dpr, inDevicePixels ? whole : 1, part};
        const QRegion piece = parts.size() > 1 ? QRegion(part) : region;
        paintSurface(c, piece - cover.all);
        for (const Item& item : layout::paintOrder()) paintItem(c, item, screen, piece, cover);
        paintOverlay(c, piece);
        p.restore();
    }
}

void MainFrmRenderer::paintText(const Canvas& c, const Item& item, const QString& text, QPoint at,
                                bool message) const {
    TextImage& cached = texts_[&item];
    if (cached.image.isNull() || cached.text != text || cached.dpr != c.dpr) {
        const QFontMetrics& metrics = message ? messageMetrics_ : readoutMetrics_;
        const QSize size(textWidth(message, text) + 2 * kTextImageMargin,
                         metrics.height() + 2 * kTextImageMargin);
        QImage img((QSizeF(size) * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(c.dpr);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setFont(message ? messageFont_ : readoutFont_);
        QRgb colour = item.row->colour;
        if (highContrast_ && item.row->element == layout::Element::msgLbl)
            colour = item.index == 0 ? layout::kContrastCaptionColours.text
                                     : layout::kContrastCaptionColours.shadow;
        ip.setPen(QColor::fromRgb(colour));
        ip.drawText(QPoint(kTextImageMargin, kTextImageMargin + metrics.ascent()), text);
        ip.end();
        // Where the canvas counts in whole image pixels, the blank rim is cut away.
        const QRect ink = c.imageDpr() == 1.0 ? inkBounds(img) : img.rect();
        QImage kept = ink == img.rect() ? std::move(img) : img.copy(ink);
        kept.setDevicePixelRatio(c.imageDpr());
        cached = {text, c.dpr, std::move(kept), ink.topLeft()};
    }
    if (cached.image.isNull()) return;
    c.p.drawImage(c.dev(at - QPoint(kTextImageMargin, kTextImageMargin)) + cached.inkOffset,
                  cached.image);
}

void MainFrmRenderer::paintItem(const Canvas& c, const Item& item, const Screen& screen,
                                const QRegion& region, const Cover& cover) const {
    QPainter& p = c.p;
    const Row& row = *item.row;
    switch (row.look) {
        case Look::Store:
            return;
        case Look::Backdrop: {
            if (backPic_.isNull()) return;
            const QRect r = rectPx(item.rect);
            if (region.intersects(r)) p.drawImage(c.dev(r), backPic_);
            return;
        }
        case Look::Sprite: {
            const Sprite& s = screen.Spright[item.index];
            if (!drawn(s)) return;
            const QRect r = rectPx(s.rect());
            if (!region.intersects(r)) return;
            const QImage& pic = master(s.picture);
            if (s.stretch || r.size() == pic.size()) {
                drawScaled(c, pic, r);
            } else {
                // An unscaled image shows its picture at its own size from the top-left corner.
                p.save();
                p.setClipRect(c.dev(r), Qt::IntersectClip);
                drawScaled(c, pic, QRect(r.topLeft(), pic.size()));
                p.restore();
            }
            return;
        }
        case Look::Picture: {
            const QRect r = rectPx(item.rect);
            if (!region.intersects(r)) return;
            const int piece = row.pictureIndex < 0 ? item.index : row.pictureIndex;
            const QImage& pic = row.picture == layout::Picture::Tray ? tray() : waku(piece);
            drawScaled(c, pic, r);
            return;
        }
        case Look::Spout: {
            const QRect r = pxRect(screen.SpoutLeft, row.top, row.width, row.height);
            if (region.intersects(r)) p.drawImage(c.dev(r), waku(item.index));
            return;
        }
        case Look::Monkey: {
            const QRect r = pxRect(screen.SaruLeft, row.top, row.width, row.height);
            const int pose = screen.SaruPicture == 1 ? 1 : 0;
            if (region.intersects(r)) p.drawImage(c.dev(r), saru(pose));
            return;
        }
        case Look::Bitmap: {
            const QRect r = rectPx(item.rect);
            if (!region.intersects(r)) return;
            const int number = item.index == 0 ? screen.PortraitBitmap : screen.BannerBitmap;
            if (const QImage* pic = bitmap(number)) drawScaled(c, *pic, r);
            return;
        }
        case Look::Solid: {
            const QRect r = rectPx(item.rect);
            if (!region.intersects(r)) return;
            const QRegion shown = (region & r) - cover.inFront(item);
            c.fillIn(shown, r, QColor::fromRgb(row.colour));
            c.fillFrameIn(shown, r, QColor::fromRgb(layout::kBorderColour));
            return;
        }
        case Look::Hatched: {
            const QRect r = rectPx(item.rect);
            if (!region.intersects(r)) return;
            const QRegion shown = (region & r) - cover.inFront(item);
            c.fillIn(shown, r, QColor::fromRgb(row.colour));
            const QColor line = QColor::fromRgb(row.lineColour);
            const int period = layout::kHatchPeriod;
            int y = r.top() + ((layout::kHatchPhase - r.top()) % period + period) % period;
            for (; y <= r.bottom(); y += period)
                c.fillIn(shown, QRect(r.left(), y, r.width(), 1), line);
            c.fillFrameIn(shown, r, QColor::fromRgb(layout::kBorderColour));
            return;
        }
        case Look::Readout: {
            const QString text = readoutText(row, screen);
            if (!region.intersects(readoutRect(item, text))) return;
            paintText(c, item, text, pxPoint(item.rect.left, item.rect.top), false);
            return;
        }
        case Look::Message: {
            const MessageLabel& m = screen.msgLbl[item.index];
            if (!m.visible) {
                texts_.erase(&item);  // a caption is up for a few seconds a round
                return;
            }
            if (!region.intersects(messageRect(m))) return;
            paintText(c, item, QString::fromStdString(m.text), pxPoint(m.left, m.top), true);
            return;
        }
    }
}

}  // namespace mirelo::windows
