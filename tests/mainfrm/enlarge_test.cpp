// Wide pictures enlarged in strips: the same pixels as the painter's own scaling, for the
// window's pictures at every whole scale, odd sizes, see-through pictures and partial repaints.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "core/game.h"
#include "windows/mainfrm_enlarge.h"

namespace mirelo::test {
namespace {

// A picture of pseudo-random pixels, so that any pixel taken from the wrong place shows.
QImage noise(QSize size, QImage::Format format, uint64_t seed) {
    SplitMix64 dice(seed);
    QImage img(size, format);
    if (format == QImage::Format_Indexed8) {
        // Sixteen colours, the last one half seen through.
        QList<QRgb> table;
        for (int i = 0; i < 16; ++i)
            table << qRgba(17 * i, 255 - 13 * i, 40 + 11 * i, i == 15 ? 100 : 255);
        img.setColorTable(table);
        for (int y = 0; y < size.height(); ++y) {
            uchar* line = img.scanLine(y);
            for (int x = 0; x < size.width(); ++x)
                line[x] = static_cast<uchar>(dice.next() * 16);
        }
        return img;
    }
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const auto v = static_cast<uint32_t>(dice.next() * 4294967296.0);
            if (format == QImage::Format_RGB32) {
                line[x] = 0xff000000u | v;
            } else {
                // Clear, opaque or half seen through, premultiplied.
                const int a = (v >> 24) % 3 == 0 ? 0 : (v >> 24) % 3 == 1 ? 255 : 128;
                line[x] = qPremultiply(qRgba(qRed(v), qGreen(v), qBlue(v), a));
            }
        }
    }
    return img;
}

struct EnlargeCase {
    const char* what;
    QSize source;
    QRect target;  // device pixels, on a 1600 x 1400 canvas
    QRect clip;    // what is repainted
    QImage::Format format = QImage::Format_RGB32;
};

const QRect kAll(0, 0, 1600, 1400);

const EnlargeCase kCases[] = {
    {"the banner's bar at 1x", {321, 41}, {16, 16, 321, 49}, kAll},
    {"a frame bar from a small piece at 1x", {16, 16}, {16, 424, 489, 16}, kAll},
    {"the banner's bar at 3x", {321, 41}, {48, 48, 963, 147}, kAll},
    {"the portrait at 3x", {149, 121}, {1056, 48, 459, 363}, kAll},
    {"the experiment at 3x", {149, 52}, {1056, 408, 459, 162}, kAll},
    {"the portrait at 2x", {149, 121}, {704, 32, 306, 242}, kAll},
    {"the portrait at 4x", {149, 121}, {1, 3, 612, 484}, kAll},
    {"squashed rather than stretched", {321, 41}, {10, 10, 200, 30}, kAll},
    {"a stretched blast, seen through", {32, 32}, {336, 936, 399, 192}, kAll,
     QImage::Format_ARGB32_Premultiplied},
    {"a partial repaint across the middle", {149, 121}, {1056, 48, 459, 363},
     {1100, 100, 97, 101}},
    {"a partial repaint at the edge", {321, 41}, {48, 48, 963, 147}, {0, 190, 2000, 10}},
    {"a repaint elsewhere draws nothing", {321, 41}, {48, 48, 963, 147}, {0, 600, 100, 100}},
    {"taller than a strip, seen through", {7, 200}, {5, 5, 21, 1000}, {0, 300, 30, 500},
     QImage::Format_ARGB32_Premultiplied},
    {"the portrait in its sixteen colours at 3x", {149, 121}, {1056, 48, 459, 363}, kAll,
     QImage::Format_Indexed8},
    {"a picture of few colours, one seen through, in part", {149, 52}, {100, 100, 459, 162},
     {150, 120, 200, 100}, QImage::Format_Indexed8},
};

TEST(Enlarge, TheSamePixelsAsThePaintersOwnScaling) {
    windows::Enlarger enlarger;
    for (const EnlargeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const QImage picture = noise(c.source, c.format, static_cast<uint64_t>(c.source.width()));
        const QImage under = noise(kAll.size(), QImage::Format_RGB32, 5);
        QImage want = under;
        {
            QPainter p(&want);
            p.setClipRect(c.clip);
            p.drawImage(c.target, picture);
        }
        QImage got = under;
        {
            QPainter p(&got);
            p.setClipRect(c.clip);
            enlarger.draw(p, c.target, picture, c.clip);
        }
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << "at " << x << "," << y;
    }
}

}  // namespace
}  // namespace mirelo::test
