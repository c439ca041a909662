// Qt loads every picture from the resources at its size, with the icons' transparency intact.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "tests/assets/asset_table.h"

namespace mirelo::tests {
namespace {

using namespace mirelo::platform;

// Both tables hold paths relative to the :/mirelo/ prefix. A null picture ends the test at once,
// so the files listed after it go unchecked; a wrong size or colour count is reported and the loop
// carries on.
TEST(AssetLoading, EveryPictureLoadsAtItsSize) {
    for (const PictureFile& f : bitmapFiles()) {
        SCOPED_TRACE(f.path.toStdString());
        const QImage img(QStringLiteral(":/mirelo/") + f.path);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(f.width, f.height));
        // An image that isn't indexed has a colour count of 0, so 16 also shows that the bitmap
        // kept its palette instead of being widened to direct colour.
        EXPECT_EQ(img.colorCount(), 16);
        EXPECT_FALSE(img.hasAlphaChannel()) << "bitmaps are opaque";
    }
    for (const PictureFile& f : singleIconFiles()) {
        SCOPED_TRACE(f.path.toStdString());
        const QImage img(QStringLiteral(":/mirelo/") + f.path);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(f.width, f.height));
        EXPECT_TRUE(img.hasAlphaChannel());
    }
}

// The program reads the collection's bitmaps itself (Qt's reader would first look through every
// image plugin): pixels, colours and format as Qt's own reader gives them.
TEST(AssetLoading, BitmapsReadAsQtReadsThem) {
    std::vector<std::pair<QString, QImage>> read;
    // The numbers run in two ranges because 29 is no bitmap: NumberedBitmapResources expects a
    // null image for it.
    for (int n = 21; n <= 28; ++n)
        read.emplace_back(QStringLiteral("bitmaps/bitmap%1.bmp").arg(n), loadBitmapResource(n));
    for (int n = 30; n <= 33; ++n)
        read.emplace_back(QStringLiteral("bitmaps/bitmap%1.bmp").arg(n), loadBitmapResource(n));
    read.emplace_back(QStringLiteral("bitmaps/title_logo.bmp"), titleLogoPicture());
    // Index 16 is the one waku picture taken from a bitmap; 0 to 15 come from icon files and are
    // compared in IconsReadAsQtReadsThem.
    read.emplace_back(QStringLiteral("bitmaps/banner.bmp"), wakuPicture(16));
    for (const auto& [path, img] : read) {
        SCOPED_TRACE(path.toStdString());
        const QImage qt(QStringLiteral(":/mirelo/") + path, "bmp");
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(img.format(), qt.format());
        // Image equality compares what the pixels show, not palette entries that no pixel uses,
        // nor the resolution. The colour table and dots per metre therefore need checks of their
        // own.
        EXPECT_EQ(img.colorTable(), qt.colorTable());
        EXPECT_EQ(img, qt);
        EXPECT_EQ(img.dotsPerMeterX(), qt.dotsPerMeterX());
    }
}

// The collection's icons too are read by the program itself (Qt's reader is a plugin): every
// picture of each file, with the format, pixels and text Qt's ICO reader gives.
TEST(AssetLoading, IconsReadAsQtReadsThem) {
    // A list of images goes with each path because an icon file can hold several pictures. Where
    // the list has one image, the count check below also proves that the file holds exactly one.
    std::vector<std::pair<QString, QList<QImage>>> read;
    // The number is padded to two digits, so index 3 reads icons/master03.ico.
    for (int i = 0; i < 19; ++i)
        read.push_back({QStringLiteral("icons/master%1.ico").arg(i, 2, 10, QLatin1Char('0')),
                        {masterPicture(i)}});
    read.push_back({QStringLiteral("icons/saru0.ico"), {saruPicture(0)}});
    read.push_back({QStringLiteral("icons/saru1.ico"), {saruPicture(1)}});
    read.push_back({QStringLiteral("icons/sara.ico"), {trayPicture()}});
    read.push_back({QStringLiteral("icons/app.ico"), {applicationIconImage()}});
    // The position in this table is the index given to wakuPicture, so the order matters. Some
    // indices share a file: 1 and 8 are the divider, 10 to 12 joint_top, 13 and 14 joint_top2.
    // ElementPicturesAndSharedPieces relies on the same sharing.
    const char* const waku[] = {"left", "divider", "top", "bottom", "corner_tl", "corner_tr",
                                "corner_bl", "corner_br", "divider", "joint_bottom", "joint_top",
                                "joint_top", "joint_top", "joint_top2", "joint_top2", "spout"};
    for (int i = 0; i < 16; ++i)
        read.push_back({QStringLiteral("icons/waku_%1.ico").arg(QLatin1String(waku[i])),
                        {wakuPicture(i)}});
    // The hi-score window's icon holds both of its file's pictures, largest first.
    QList<QImage> rank;
    const QIcon rankWindowIcon = rankIcon();
    // Pictures are compared by position further down, so the sizes have to come out in the order
    // in which the file stores its pictures.
    for (const QSize& size : rankWindowIcon.availableSizes())
        rank.append(rankWindowIcon.pixmap(size).toImage());
    read.push_back({QStringLiteral("icons/rank.ico"), rank});
    for (const auto& [path, images] : read) {
        SCOPED_TRACE(path.toStdString());
        QImageReader reader(QStringLiteral(":/mirelo/") + path, "ico");
        QList<QImage> qt;
        // The first picture is read before any jump, then the reader moves on until there is no
        // next one. A failed read leaves the list short, which shows up in the count check.
        do {
            QImage img = reader.read();
            if (img.isNull()) break;
            qt.append(img);
        } while (reader.jumpToNextImage());
        // This must stop the test on a mismatch, because the loop below uses positions in qt to
        // index images.
        ASSERT_EQ(images.size(), qt.size());
        for (qsizetype i = 0; i < qt.size(); ++i) {
            EXPECT_EQ(images[i].format(), qt[i].format()) << i;
            EXPECT_EQ(images[i], qt[i]) << i;
            EXPECT_EQ(images[i].dotsPerMeterX(), qt[i].dotsPerMeterX()) << i;
            EXPECT_EQ(images[i].text(), qt[i].text()) << i;
        }
    }
}

TEST(AssetLoading, NumberedBitmapResources) {
    for (int n = 21; n <= 28; ++n) EXPECT_EQ(loadBitmapResource(n).size(), QSize(60, 80)) << n;
    EXPECT_EQ(loadBitmapResource(30).size(), QSize(149, 121));
    for (int n = 31; n <= 33; ++n) EXPECT_EQ(loadBitmapResource(n).size(), QSize(149, 52)) << n;
    // 20, 29 and 34 lie just outside the two valid ranges; with 0, 100 and -1 they must give a
    // null image.
    for (int n : {0, 20, 29, 34, 100, -1}) EXPECT_TRUE(loadBitmapResource(n).isNull()) << n;
    // The frames of a turn are all different pictures.
    for (int a = 21; a <= 28; ++a)
        for (int b = a + 1; b <= 28; ++b)
            EXPECT_NE(loadBitmapResource(a), loadBitmapResource(b)) << a << " " << b;
}

TEST(AssetLoading, TitleLetterIsTheFirstFrame) {
    const QImage letter = titleLetterPicture();
    ASSERT_FALSE(letter.isNull());
    EXPECT_EQ(letter, loadBitmapResource(21));
    EXPECT_EQ(letter.colorTable(), titleLogoPicture().colorTable()) << "one palette for both";
    EXPECT_EQ(titleLogoPicture().size(), QSize(333, 111));
}

// The turning letter stands in front of the logo's gap, so the logo leaves it black; and the
// letter turns: face on it is widest, edge on (a quarter and three quarters) it is thin.
TEST(AssetLoading, LogoGapAndTurningLetter) {
    const QImage logo = titleLogoPicture();
    const QRgb black = qRgb(0, 0, 0);
    // The gap is 60 by 80 pixels with its corner at (96, 16), the size of a letter frame. ASSERT
    // stops at the first wrong pixel, where EXPECT could report up to 4800.
    for (int y = 16; y < 96; ++y)
        for (int x = 96; x < 156; ++x) ASSERT_EQ(logo.pixel(x, y), black) << x << "," << y;
    // Measures from the leftmost to the rightmost column holding a pixel that isn't black, both
    // included: columns 5 to 54 give 50. Black gaps inside the shape count as width. An all-black
    // image gives minus its width, -60 for a letter frame.
    auto drawnWidth = [&](const QImage& img) {
        int left = img.width(), right = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != black) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const int faceOn = drawnWidth(loadBitmapResource(21));
    EXPECT_GE(faceOn, 50);
    for (int n = 22; n <= 28; ++n) EXPECT_LE(drawnWidth(loadBitmapResource(n)), faceOn) << n;
    // Eight frames make a full turn starting at 21, so a quarter turn is two frames on, 23, and
    // three quarters is six frames on, 27.
    EXPECT_LE(drawnWidth(loadBitmapResource(23)), 20);
    EXPECT_LE(drawnWidth(loadBitmapResource(27)), 20);
    // Yellow letters on black.
    const QColor face = loadBitmapResource(21).pixelColor(8, 45);
    EXPECT_GT(face.red(), 200);
    EXPECT_GT(face.green(), 140);
    EXPECT_LT(face.blue(), 120);
}

TEST(AssetLoading, SoundResourcesAreTheWholeFiles) {
    for (const SoundFile& s : soundFiles()) {
        const QByteArray bytes = loadDataResource(s.number, "SOUND");
        EXPECT_EQ(bytes, assetFileBytes(QStringLiteral("sounds/sound%1.wav").arg(s.number)));
        // Two empty arrays would pass the comparison above; the RIFF header rules that out, as an
        // empty array doesn't start with it.
        EXPECT_TRUE(bytes.startsWith("RIFF")) << s.number;
    }
    EXPECT_TRUE(loadDataResource(9, "SOUND").isEmpty());
    EXPECT_TRUE(loadDataResource(16, "SOUND").isEmpty());
    // The lookup depends on the type name as well as the number: 10 gives nothing under another
    // type, and a null type name must give an empty array too.
    EXPECT_TRUE(loadDataResource(10, "WAVE").isEmpty());
    EXPECT_TRUE(loadDataResource(10, nullptr).isEmpty());
}

TEST(AssetLoading, ElementPicturesAndSharedPieces) {
    for (int i = 0; i < 19; ++i) EXPECT_EQ(masterPicture(i).size(), QSize(32, 32)) << i;
    EXPECT_TRUE(masterPicture(-1).isNull());
    EXPECT_TRUE(masterPicture(19).isNull());
    // Compares all 171 pairs, so two element numbers that lead to the same picture are caught.
    for (int a = 0; a < 19; ++a)
        for (int b = a + 1; b < 19; ++b)
            EXPECT_NE(masterPicture(a), masterPicture(b)) << a << " " << b;
    EXPECT_EQ(saruPicture(0).size(), QSize(32, 32));
    EXPECT_EQ(saruPicture(1).size(), QSize(32, 32));
    EXPECT_NE(saruPicture(0), saruPicture(1));
    EXPECT_TRUE(saruPicture(2).isNull());
    EXPECT_EQ(trayPicture().size(), QSize(32, 32));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(wakuPicture(i).size(), QSize(16, 16)) << i;
    EXPECT_EQ(wakuPicture(16).size(), QSize(321, 41));
    EXPECT_TRUE(wakuPicture(17).isNull());
    // These pairs are equal because the frame reuses a piece at several indices. The check of 10
    // against 13 keeps the two kinds of top joint apart, which a table with one name repeated too
    // often would break.
    EXPECT_EQ(wakuPicture(1), wakuPicture(8));
    EXPECT_EQ(wakuPicture(10), wakuPicture(11));
    EXPECT_EQ(wakuPicture(10), wakuPicture(12));
    EXPECT_EQ(wakuPicture(13), wakuPicture(14));
    EXPECT_NE(wakuPicture(10), wakuPicture(13));
    EXPECT_NE(wakuPicture(2), wakuPicture(3)) << "the bottom bar is shaded the other way";
    EXPECT_EQ(applicationIconImage().size(), QSize(32, 32));
    EXPECT_FALSE(applicationIcon().isNull());
}

// The window icon comes from the desktop icon's PNGs: every size a window manager asks for, and
// at 32 px the very pixels of the application icon resource.
TEST(AssetLoading, TheWindowIconIsTheApplicationIconAtEverySize) {
    const QIcon icon = applicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 32, 48, 64}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    // Both images are brought to the same format with unmultiplied alpha, so that the pixel values
    // can be compared directly.
    const QImage drawn =
        icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage resource = applicationIconImage().convertToFormat(QImage::Format_ARGB32);
    // The loop reads 32 by 32 pixels from both images, so differing sizes have to end the test
    // first.
    ASSERT_EQ(drawn.size(), resource.size());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb a = drawn.pixel(x, y), b = resource.pixel(x, y);
            // Transparent pixels may differ in their colour bits only.
            if (qAlpha(a) == 0 && qAlpha(b) == 0) continue;
            ASSERT_EQ(a, b) << x << "," << y;
        }
}

// Bars are stretched along their length, so every line across them must be the same.
TEST(AssetLoading, FrameBarsStretchSeamlessly) {
    // The flag gives the direction in which the bar runs: down the picture when vertical, across
    // it otherwise.
    struct Bar {
        int index;
        bool vertical;
    };
    for (const Bar& bar : {Bar{0, true}, Bar{1, true}, Bar{2, false}, Bar{3, false}}) {
        SCOPED_TRACE(bar.index);
        const QImage img = wakuPicture(bar.index);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                EXPECT_EQ(qAlpha(img.pixel(x, y)), 255);
                // The reference is the pixel at the start of the same line along the bar. For a
                // vertical bar (5, 9) is compared with (5, 0), for a horizontal one with (0, 9).
                // Shading across the bar is allowed, change along it is not.
                const QRgb first = bar.vertical ? img.pixel(x, 0) : img.pixel(0, y);
                EXPECT_EQ(img.pixel(x, y), first) << x << "," << y;
            }
    }
}

// The picture is held as a function so that it is loaded while its own case runs, under that
// case's trace.
struct Probe {
    const char* what;
    std::function<QImage()> picture;
    QPoint outside;  // a pixel outside the drawn shape: transparent
    QPoint inside;   // a pixel of the shape: opaque
};

TEST(AssetLoading, IconsAreTransparentOutsideTheirShape) {
    // Points are x, y and must lie well clear of soft edges, since the checks want alpha of
    // exactly 0 and 255. An outside point may sit within the outline: the empty flask is
    // see-through at (16, 21), while its glass at (16, 29) is opaque.
    const std::vector<Probe> probes = {
        {"blue drop", [] { return masterPicture(0); }, {2, 2}, {16, 22}},
        {"yellow drop", [] { return masterPicture(3); }, {28, 8}, {16, 20}},
        {"empty flask body is see-through", [] { return masterPicture(4); }, {16, 21}, {16, 29}},
        {"empty flask corner", [] { return masterPicture(4); }, {1, 30}, {16, 1}},
        {"quarter flask above its liquid", [] { return masterPicture(6); }, {16, 18}, {16, 27}},
        {"two-thirds flask above its liquid", [] { return masterPicture(7); }, {16, 7}, {16, 20}},
        {"spoiled flask", [] { return masterPicture(5); }, {1, 1}, {16, 20}},
        {"red blast", [] { return masterPicture(15); }, {0, 0}, {16, 16}},
        {"coin", [] { return masterPicture(17); }, {0, 0}, {16, 16}},
        {"turned coin", [] { return masterPicture(18); }, {4, 16}, {16, 16}},
        {"monkey front", [] { return saruPicture(0); }, {0, 31}, {16, 20}},
        {"monkey back", [] { return saruPicture(1); }, {31, 31}, {16, 20}},
        {"tray", [] { return trayPicture(); }, {16, 5}, {1, 5}},
        {"top-left corner", [] { return wakuPicture(4); }, {0, 0}, {15, 15}},
        {"bottom-right corner", [] { return wakuPicture(7); }, {15, 15}, {0, 0}},
        {"spout", [] { return wakuPicture(15); }, {0, 15}, {8, 5}},
        {"application icon", [] { return applicationIconImage(); }, {0, 0}, {16, 24}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const QImage img = p.picture();
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(qAlpha(img.pixel(p.outside)), 0);
        EXPECT_EQ(qAlpha(img.pixel(p.inside)), 255);
    }
}

TEST(AssetLoading, RankIconHasBothSizes) {
    const QIcon icon = rankIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // QIcon shrinks a larger picture to serve a smaller request, so a lost 16-pixel picture could
    // go unnoticed in the loop below. The list of sizes shows that both are really there.
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    for (int side : {32, 16}) {
        SCOPED_TRACE(side);
        const QImage img = icon.pixmap(side, side).toImage();
        ASSERT_EQ(img.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(img.pixel(side / 2, side / 2)), 255);
        // A yellow face.
        const QColor centre = img.pixelColor(side / 2, side / 2 - side / 4);
        EXPECT_GT(centre.red(), 200);
        EXPECT_GT(centre.green(), 150);
        EXPECT_LT(centre.blue(), 120);
    }
}

}  // namespace
}  // namespace mirelo::tests
