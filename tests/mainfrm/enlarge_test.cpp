// Wide pictures enlarged in strips: the same pixels as the painter's own scaling, for the
// window's pictures at every whole scale, odd sizes, see-through pictures and partial repaints.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "core/game.h"
#include "windows/mainfrm_enlarge.h"

namespace mirelo::test {

using namespace core;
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

// The first device pixel where the enlarger and the painter disagree, or an empty string. The
// painter draws the picture whole, at 32 bits, and only its part in the clip is kept: under a
// clip, or from a colour table, the painter's own choice of source pixels can shift by one at
// the edges of the source's rows and columns, while a window must look the same however much of
// it is repainted, as it did when its pictures were kept at 32 bits.
std::string firstDifference(windows::Enlarger& enlarger, const EnlargeCase& c, uint64_t seed) {
    const QImage picture = noise(c.source, c.format, seed);
    const QImage under = noise(kAll.size(), QImage::Format_RGB32, 5);
    QImage whole = under;
    {
        QPainter p(&whole);
        p.drawImage(c.target, picture.format() == QImage::Format_Indexed8
                                  ? picture.convertToFormat(picture.hasAlphaChannel()
                                                                ? QImage::Format_ARGB32_Premultiplied
                                                                : QImage::Format_RGB32)
                                  : picture);
    }
    QImage want = under;
    {
        QPainter p(&want);
        p.drawImage(c.clip.topLeft(), whole, c.clip);
    }
    QImage got = under;
    {
        QPainter p(&got);
        p.setClipRect(c.clip);
        enlarger.draw(p, c.target, picture, c.clip);
    }
    for (int y = 0; y < want.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < want.width(); ++x)
            if (a[x] != b[x]) return std::to_string(x) + "," + std::to_string(y);
    }
    return "";
}

TEST(Enlarge, TheSamePixelsAsThePaintersOwnScaling) {
    windows::Enlarger enlarger;
    for (const EnlargeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstDifference(enlarger, c, static_cast<uint64_t>(c.source.width())), "");
    }
}

// The enlarger learns the painter's choice along one line across and one down; over random
// sizes, places and repaints the whole picture must still come out as the painter's.
TEST(Enlarge, OverRandomSizesTheSamePixelsAsThePainter) {
    windows::Enlarger enlarger;
    SplitMix64 dice(2026);
    auto upTo = [&dice](int n) { return 1 + static_cast<int>(dice.next() * n); };
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_Indexed8};
    for (int round = 0; round < 60; ++round) {
        EnlargeCase c{"random", QSize(upTo(340), upTo(130)),
                      QRect(upTo(400) - 1, upTo(300) - 1, upTo(1100), upTo(1000)), kAll,
                      formats[round % 3]};
        if (round % 2 == 1)
            c.clip = QRect(upTo(1200) - 1, upTo(1000) - 1, upTo(500), upTo(500));
        SCOPED_TRACE(std::to_string(c.source.width()) + "x" + std::to_string(c.source.height()) +
                     " to " + std::to_string(c.target.width()) + "x" +
                     std::to_string(c.target.height()) + ", round " + std::to_string(round));
        EXPECT_EQ(firstDifference(enlarger, c, static_cast<uint64_t>(round)), "");
    }
}

}  // namespace
}  // namespace mirelo::test
