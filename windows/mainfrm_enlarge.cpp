// Wide pictures enlarged a strip of rows at a time, with the painter's own choice of pixels.
#include "windows/mainfrm_enlarge.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>

namespace mirelo::windows {

namespace {

// A learning picture names each of its pixels: column in the low 12 bits, row in the next 12,
// opaque, so that no pixel of it is ever zero.
constexpr int kIndexBits = 12;
constexpr quint32 kIndexMask = (1u << kIndexBits) - 1;
constexpr quint32 kOpaque = 0xff000000u;
constexpr size_t kMapsLimit = 64;

}  // namespace

const Enlarger::Map& Enlarger::mapFor(const QSize& source, const QSize& target) {
    const auto key = std::make_pair(std::make_pair(source.width(), source.height()),
                                    std::make_pair(target.width(), target.height()));
    auto it = maps_.find(key);
    if (it != maps_.end()) return it->second;
    // Blasts stretch to a handful of sizes; keep the tables from growing without end.
    if (maps_.size() >= kMapsLimit) maps_.clear();
    Map& map = maps_[key];
    if (source.width() > static_cast<int>(kIndexMask) ||
        source.height() > static_cast<int>(kIndexMask))
        return map;
    // Let the painter scale a picture of pixel names the way it scales the real one, and read
    // back where each name went.
    QImage names(source, QImage::Format_RGB32);
    for (int y = 0; y < names.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(names.scanLine(y));
        for (int x = 0; x < names.width(); ++x)
            line[x] = kOpaque | (static_cast<quint32>(y) << kIndexBits) | static_cast<quint32>(x);
    }
    QImage landed(target, QImage::Format_ARGB32_Premultiplied);
    landed.fill(0);
    {
        QPainter p(&landed);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(QPoint(0, 0), target), names);
    }
    std::vector<int> columns(static_cast<size_t>(target.width()));
    std::vector<int> rows(static_cast<size_t>(target.height()));
    const auto* first = reinterpret_cast<const quint32*>(landed.constScanLine(0));
    for (int x = 0; x < target.width(); ++x) columns[static_cast<size_t>(x)] = first[x] & kIndexMask;
    for (int y = 0; y < target.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(landed.constScanLine(y));
        rows[static_cast<size_t>(y)] = (line[0] >> kIndexBits) & kIndexMask;
        // Every pixel must be the pairing of its column's and its row's source; anything else
        // (a pixel left untouched, a choice that is not row by row) and the painter keeps the job.
        for (int x = 0; x < target.width(); ++x) {
            const quint32 want = kOpaque |
                                 (static_cast<quint32>(rows[static_cast<size_t>(y)]) << kIndexBits) |
                                 static_cast<quint32>(columns[static_cast<size_t>(x)]);
            if (line[x] != want) return map;
        }
    }
    map.columns = std::move(columns);
    map.rows = std::move(rows);
    return map;
}

void Enlarger::draw(QPainter& p, const QRect& target, const QImage& picture, const QRect& clip) {
    const QRect shown = target & clip;
    if (shown.isEmpty() || picture.isNull()) return;
    const Map& map = mapFor(picture.size(), target.size());
    const bool indexed = picture.format() == QImage::Format_Indexed8;
    if (map.rows.empty() || (picture.depth() != 32 && !indexed)) {
        p.drawImage(target, picture);
        return;
    }
    // A picture of few colours is read through its colour table, premultiplied, as the painter
    // reads it; an index past the table's end (which the painter leaves undefined) gives black.
    std::array<quint32, 256> colours;
    QImage::Format format = picture.format();
    if (indexed) {
        colours.fill(kOpaque);
        const QList<QRgb> table = picture.colorTable();
        for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i)
            colours[static_cast<size_t>(i)] = qPremultiply(table[i]);
        format = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                           : QImage::Format_RGB32;
    }
    const int width = shown.width();
    if (strip_.format() != format || strip_.width() < width)
        strip_ = QImage(std::max(width, strip_.width()), kStripRows, format);
    const int* columns = map.columns.data() + (shown.left() - target.left());
    for (int top = shown.top(); top <= shown.bottom(); top += kStripRows) {
        const int count = std::min(kStripRows, shown.bottom() + 1 - top);
        int madeFrom = -1;  // the source row the strip's previous row was made from
        for (int i = 0; i < count; ++i) {
            const int from = map.rows[static_cast<size_t>(top + i - target.top())];
            auto* out = reinterpret_cast<quint32*>(strip_.scanLine(i));
            if (from == madeFrom) {
                std::memcpy(out, strip_.constScanLine(i - 1), static_cast<size_t>(width) * 4);
                continue;
            }
            if (indexed) {
                const uchar* in = picture.constScanLine(from);
                for (int x = 0; x < width; ++x) out[x] = colours[in[columns[x]]];
            } else {
                const auto* in = reinterpret_cast<const quint32*>(picture.constScanLine(from));
                for (int x = 0; x < width; ++x) out[x] = in[columns[x]];
            }
            madeFrom = from;
        }
        p.drawImage(QPoint(shown.left(), top), strip_, QRect(0, 0, width, count));
    }
}

}  // namespace mirelo::windows
