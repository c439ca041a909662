// Wide pictures enlarged a strip of rows at a time, with the painter's own choice of pixels.
#include "windows/mainfrm_enlarge.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>

namespace mirelo::windows {

namespace {

// A learning picture names its pixels by their place along it, opaque; kUnnamed (past any
// source's size) marks what the painter left alone. Both pictures are RGB32, the painter's
// quickest way.
constexpr quint32 kOpaque = 0xff000000u;
constexpr quint32 kUnnamed = 0xffffffffu;
constexpr int kLongestSource = 1 << 20;
constexpr size_t kMapsLimit = 64;

// Where the painter takes each of `to` pixels from, when it scales `from` pixels to them along
// a line; empty if it left any of them alone.
std::vector<int> learnLine(int from, int to, bool across) {
    QImage names(across ? QSize(from, 1) : QSize(1, from), QImage::Format_RGB32);
    for (int i = 0; i < from; ++i)
        names.setPixel(across ? i : 0, across ? 0 : i, kOpaque | static_cast<quint32>(i));
    const QSize size = across ? QSize(to, 1) : QSize(1, to);
    QImage landed(size, QImage::Format_RGB32);
    landed.fill(kUnnamed);
    {
        QPainter p(&landed);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(QPoint(0, 0), size), names);
    }
    std::vector<int> sources(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const quint32 name = landed.pixel(across ? i : 0, across ? 0 : i);
        if (name == kUnnamed || (name & ~kOpaque) >= static_cast<quint32>(from)) return {};
        sources[static_cast<size_t>(i)] = static_cast<int>(name & ~kOpaque);
    }
    return sources;
}

}  // namespace

const Enlarger::Map& Enlarger::mapFor(const QSize& source, const QSize& target) {
    const auto key = std::make_pair(std::make_pair(source.width(), source.height()),
                                    std::make_pair(target.width(), target.height()));
    auto it = maps_.find(key);
    if (it != maps_.end()) return it->second;
    // Blasts stretch to a handful of sizes; keep the tables from growing without end.
    if (maps_.size() >= kMapsLimit) maps_.clear();
    Map& map = maps_[key];
    if (source.width() >= kLongestSource || source.height() >= kLongestSource) return map;
    // The painter picks a source column for each device column and a source row for each device
    // row, each on its own: one line of names across and one down tell both. (The tests hold it
    // to that, pixel for pixel, for every size the window draws.)
    std::vector<int> columns = learnLine(source.width(), target.width(), true);
    std::vector<int> rows = learnLine(source.height(), target.height(), false);
    if (columns.empty() || rows.empty()) return map;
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
