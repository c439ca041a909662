// Wide pictures enlarged a strip of rows at a time, with the painter's own choice of pixels.
#pragma once

#include <QImage>
#include <QRect>
#include <map>
#include <utility>
#include <vector>

class QPainter;

namespace mirelo::windows {

// Draws pictures scaled (nearest pixel, no smoothing) to device rectangles under a painter that
// maps one to one onto device pixels. The painter's own scaling reads each source pixel anew for
// every device pixel, which at 3x is most of a repaint; here each source row is widened once and
// copied down the rows that repeat it, into a small strip that is then copied whole. Which source
// column and row land where is learnt from the painter itself, once per size, so the pixels are
// those of `QPainter::drawImage(target, picture)` with the picture drawn whole and at 32 bits.
// (The painter's own choice shifts by a pixel here and there under a clip, and for a picture
// with a colour table; a window must look the same however much of it is repainted.)
class Enlarger {
public:
    // Device rows in one strip: some sixty kilobytes for the widest picture at 3x.
    static constexpr int kStripRows = 16;

    // `picture` scaled to `target`, painted where `clip` (device pixels) lies. Pictures of 32 bits
    // (RGB32 or premultiplied ARGB32) and of 8 (a colour table) are enlarged here; others the
    // painter draws.
    void draw(QPainter& p, const QRect& target, const QImage& picture, const QRect& clip);

private:
    // For one source size and target size: the source column of each device column and the
    // source row of each device row; empty when the painter's choice could not be learnt.
    struct Map {
        std::vector<int> columns;
        std::vector<int> rows;
    };
    const Map& mapFor(const QSize& source, const QSize& target);

    std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, Map> maps_;
    QImage strip_;
};

}  // namespace mirelo::windows
