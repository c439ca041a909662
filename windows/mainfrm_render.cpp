// Paints the game window from the game's screen model, element by element in the layout's order.
#include "windows/mainfrm_render.h"

#include <QPainter>

#include "shell/resources.h"
#include "windows/twips.h"

namespace mirelo::windows {

using layout::Element;
using layout::Item;
using layout::Look;
using layout::Row;

namespace {

// Bitmap resources the panel can show: the portrait and the three banner frames.
constexpr int kPanelBitmaps[] = {30, 31, 32, 33};
// Space around a label's text that italics and bold overhangs may reach.
constexpr int kTextMargin = 2;
constexpr size_t kScaledCacheLimit = 512;

QImage ready(const QImage& img) { return img.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

QRect rectPx(const TwipRect& r) { return pxRect(r.left, r.top, r.width, r.height); }

void fillFrame(QPainter& p, const QRect& r, const QColor& c) {
    // One pixel inside the rectangle on every side.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

}  // namespace

MainFrmRenderer::MainFrmRenderer()
    : readoutFont_(layout::readoutFont()),
      messageFont_(layout::messageFont()),
      readoutMetrics_(readoutFont_),
      messageMetrics_(messageFont_) {}

void MainFrmRenderer::loadDesignPictures() {
    for (int i = 0; i < static_cast<int>(waku_.size()); ++i) waku_[i] = ready(shell::wakuPicture(i));
    for (int i = 0; i < kMasterCount; ++i) master_[i] = ready(shell::masterPicture(i));
    for (int i = 0; i < 2; ++i) saru_[i] = ready(shell::saruPicture(i));
    tray_ = ready(shell::trayPicture());
}

void MainFrmRenderer::loadPanelBitmaps() {
    for (int n : kPanelBitmaps) bitmaps_[n] = ready(shell::loadBitmapResource(n));
}

void MainFrmRenderer::paintBands() {
    scaledSurface_ = QPixmap();
    const QSize size(px(layout::kClientWidth), px(layout::kClientHeight));
    surface_ = QPixmap(size);
    surface_.fill(QColor::fromRgb(layout::kFormBackColor));
    QPainter p(&surface_);
    // Strokes top to bottom; each is as wide as the surface's line, so neighbours meet.
    const int x1 = px(layout::kBandLeft), x2 = px(layout::kBandRight);
    for (int k = 0; k < layout::kBandCount; ++k) {
        const layout::Band b = layout::band(k);
        p.fillRect(QRect(x1, px(b.y), x2 - x1, layout::kBandStrokePixels), QColor::fromRgb(b.colour));
    }
}

const QImage* MainFrmRenderer::bitmap(int number) const {
    auto it = bitmaps_.find(number);
    if (it != bitmaps_.end() && !it->second.isNull()) return &it->second;
    return nullptr;
}

QString MainFrmRenderer::readoutText(const Row& row, const Screen& screen) {
    switch (row.text) {
        case layout::Text::Fixed: return QString::fromUtf8(row.fixedText);
        case layout::Text::Score: return QString::fromStdString(screen.ScoreText);
        case layout::Text::Rankin: return QString::fromStdString(screen.RankinText);
        case layout::Text::Level: return QString::fromStdString(screen.LevelText);
        case layout::Text::Chance: return QString::fromStdString(screen.ChanceText);
        case layout::Text::Message: return {};
    }
    return {};
}

QRect MainFrmRenderer::readoutRect(const Item& item, const QString& text) const {
    const QPoint at = pxPoint(item.rect.left, item.rect.top);
    return QRect(at.x() - kTextMargin, at.y(),
                 readoutMetrics_.horizontalAdvance(text) + 2 * kTextMargin, readoutMetrics_.height());
}

QRect MainFrmRenderer::messageRect(const MessageLabel& label) const {
    const QPoint at = pxPoint(label.left, label.top);
    const QString text = QString::fromStdString(label.text);
    return QRect(at.x() - kTextMargin, at.y(),
                 messageMetrics_.horizontalAdvance(text) + 2 * kTextMargin, messageMetrics_.height());
}

QRect MainFrmRenderer::itemRect(const Item& item, const Screen& screen) const {
    const Row& row = *item.row;
    switch (row.look) {
        case Look::Sprite: return rectPx(screen.Spright[item.index].rect());
        case Look::Spout: return pxRect(screen.SpoutLeft, row.top, row.width, row.height);
        case Look::Monkey: return pxRect(screen.SaruLeft, row.top, row.width, row.height);
        case Look::Message: return messageRect(screen.msgLbl[item.index]);
        case Look::Readout: return readoutRect(item, readoutText(row, screen));
        default: return rectPx(item.rect);
    }
}

const QPixmap& MainFrmRenderer::surfaceAt(qreal dpr) const {
    if (dpr == 1.0) return surface_;
    if (scaledSurface_.isNull() || scaledSurface_.devicePixelRatio() != dpr ||
        scaledSurface_.cacheKey() == 0) {
        scaledSurface_ = surface_.scaled((QSizeF(surface_.size()) * dpr).toSize(), Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation);
        scaledSurface_.setDevicePixelRatio(dpr);
    }
    return scaledSurface_;
}

const QImage& MainFrmRenderer::scaledPicture(const QImage& picture, const QRect& target, qreal dpr) const {
    const QSize size = (QSizeF(target.size()) * dpr).toSize();
    auto key = std::make_tuple(picture.cacheKey(), size.width(), size.height());
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
        // Blasts stretch sprites to a handful of sizes; keep the cache from growing without end.
        if (scaled_.size() > kScaledCacheLimit) scaled_.clear();
        QImage img = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        img.setDevicePixelRatio(dpr);
        it = scaled_.emplace(key, std::move(img)).first;
    }
    return it->second;
}

void MainFrmRenderer::paint(QPainter& p, const Screen& screen, const QRect& clip) const {
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The drawing surface lies behind every element.
    const QPixmap& surface = surfaceAt(dpr);
    p.drawPixmap(QRectF(clip), surface, QRectF(QPointF(clip.topLeft()) * dpr, QSizeF(clip.size()) * dpr));
    for (const Item& item : layout::paintOrder()) paintItem(p, item, screen, clip);
}

void MainFrmRenderer::paintItem(QPainter& p, const Item& item, const Screen& screen,
                                const QRect& clip) const {
    const Row& row = *item.row;
    switch (row.look) {
        case Look::Store:
            return;
        case Look::Backdrop: {
            if (backPic_.isNull()) return;
            const QRect r = rectPx(item.rect);
            if (r.intersects(clip)) p.drawImage(r, backPic_);
            return;
        }
        case Look::Sprite: {
            const Sprite& s = screen.Spright[item.index];
            if (!s.visible || s.picture < 0 || s.picture >= kMasterCount) return;
            const QRect r = rectPx(s.rect());
            if (!r.intersects(clip)) return;
            const QImage& pic = master_[s.picture];
            const qreal dpr = p.device()->devicePixelRatioF();
            if (s.stretch) {
                p.drawImage(r.topLeft(), scaledPicture(pic, r, dpr));
            } else if (r.size() == pic.size()) {
                p.drawImage(r.topLeft(), scaledPicture(pic, r, dpr));
            } else {
                // An unscaled image shows its picture at its own size from the top-left corner.
                p.save();
                p.setClipRect(r, Qt::IntersectClip);
                p.drawImage(r.topLeft(), scaledPicture(pic, pic.rect(), dpr));
                p.restore();
            }
            return;
        }
        case Look::Picture: {
            const QRect r = rectPx(item.rect);
            if (!r.intersects(clip)) return;
            const int piece = row.pictureIndex < 0 ? item.index : row.pictureIndex;
            const QImage& pic = row.picture == layout::Picture::Tray ? tray_ : waku_[piece];
            p.drawImage(r.topLeft(), scaledPicture(pic, r, p.device()->devicePixelRatioF()));
            return;
        }
        case Look::Spout: {
            const QRect r = itemRect(item, screen);
            if (r.intersects(clip)) p.drawImage(r, waku_[item.index]);
            return;
        }
        case Look::Monkey: {
            const QRect r = itemRect(item, screen);
            const int pose = screen.SaruPicture == 1 ? 1 : 0;
            if (r.intersects(clip)) p.drawImage(r, saru_[pose]);
            return;
        }
        case Look::Bitmap: {
            const QRect r = rectPx(item.rect);
            const int number = item.index == 0 ? screen.PortraitBitmap : screen.BannerBitmap;
            const QImage* pic = bitmap(number);
            if (pic && r.intersects(clip))
                p.drawImage(r.topLeft(), scaledPicture(*pic, r, p.device()->devicePixelRatioF()));
            return;
        }
        case Look::Solid: {
            const QRect r = rectPx(item.rect);
            if (!r.intersects(clip)) return;
            p.fillRect(r, QColor::fromRgb(row.colour));
            fillFrame(p, r, QColor::fromRgb(layout::kBorderColour));
            return;
        }
        case Look::Hatched: {
            const QRect r = rectPx(item.rect);
            if (!r.intersects(clip)) return;
            p.fillRect(r, QColor::fromRgb(row.colour));
            const QColor line = QColor::fromRgb(row.lineColour);
            const int period = layout::kHatchPeriod;
            int y = r.top() + ((layout::kHatchPhase - r.top()) % period + period) % period;
            for (; y <= r.bottom(); y += period) p.fillRect(QRect(r.left(), y, r.width(), 1), line);
            fillFrame(p, r, QColor::fromRgb(layout::kBorderColour));
            return;
        }
        case Look::Readout: {
            const QString text = readoutText(row, screen);
            const QRect r = readoutRect(item, text);
            if (!r.intersects(clip)) return;
            p.setFont(readoutFont_);
            p.setPen(QColor::fromRgb(row.colour));
            const QPoint at = pxPoint(item.rect.left, item.rect.top);
            p.drawText(QPoint(at.x(), at.y() + readoutMetrics_.ascent()), text);
            return;
        }
        case Look::Message: {
            const MessageLabel& m = screen.msgLbl[item.index];
            if (!m.visible) return;
            const QRect r = messageRect(m);
            if (!r.intersects(clip)) return;
            p.setFont(messageFont_);
            p.setPen(QColor::fromRgb(row.colour));
            const QPoint at = pxPoint(m.left, m.top);
            p.drawText(QPoint(at.x(), at.y() + messageMetrics_.ascent()),
                       QString::fromStdString(m.text));
            return;
        }
    }
}

}  // namespace mirelo::windows
