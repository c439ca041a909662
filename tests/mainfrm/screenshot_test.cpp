// What the X server shows of the game window, at start and after a scripted game, against the
// references in tests/mainfrm/ref/; and the same window at 2x and 3x, pixel for pixel.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>

#include "platform/resources.h"
#include "support.h"
#include "windows/mainfrm_layout.h"
#include "xvfb_support.h"

namespace mirelo::test {

using namespace core;
namespace {

// The seed, the tick count and the key pattern in playScript() together determine scripted.png;
// changing one of them calls for a new reference.
constexpr uint64_t kScriptSeed = 20240611;
constexpr int kScriptTicks = 260;
constexpr int kSettleMs = 150;
constexpr int kChildTimeoutMs = 30000;

// Image and mask share the view's coordinates, with 0,0 at its top left corner.
struct Shot {
    QImage image;
    QRegion textMask;  // text may come out differently where fonts differ: not compared
};

// Shows the window and waits until the server has it.
void showOnScreen(windows::MainFrm& frm) {
    frm.show();
    // windowHandle() is null until the native window exists, so show() has to come first.
    frm.windowHandle()->requestActivate();
    // The result is not checked: after five seconds without exposure the code goes on, and the
    // trouble appears only in what is captured.
    pumpUntil([&frm] { return frm.windowHandle()->isExposed(); }, 5000);
    pumpFor(kSettleMs);
}

// Builds the mask from the texts the screen holds now, so it is only as wide as they are, and the
// pixels beside a short text are still compared.
QRegion textAreas(const windows::MainFrm& frm, const Screen& screen) {
    QRegion mask;
    for (const auto& item : windows::layout::paintOrder()) {
        if (item.row->look == windows::layout::Look::Readout) {
            const QString text = windows::MainFrmRenderer::readoutText(*item.row, screen);
            // Two pixels more on each side, for glyph edges that reach past the measured
            // rectangle.
            mask += frm.renderer().readoutRect(item, text).adjusted(-2, -2, 2, 2);
        } else if (item.row->look == windows::layout::Look::Message &&
                   screen.msgLbl[item.index].visible) {
            // Hidden messages add nothing to the mask, so a caption drawn by mistake counts as a
            // difference.
            mask += frm.renderer().messageRect(screen.msgLbl[item.index]).adjusted(-2, -2, 2, 2);
        }
    }
    return mask;
}

// The client area as the X server holds it.
Shot capture(windows::MainFrm& frm, const Screen& screen) {
    // Pending changes go out first, then events are pumped so that the server can show them before
    // the grab.
    frm.flushScreen();
    pumpFor(kSettleMs);
    // The grab is made from the top-level window, so the view's offset inside it must be added to
    // leave out what surrounds the view.
    const QPoint at = frm.view()->mapTo(&frm, QPoint(0, 0));
    const QPixmap pm = frm.screen()->grabWindow(frm.winId(), at.x(), at.y(), frm.view()->width(),
                                                frm.view()->height());
    return {pm.toImage().convertToFormat(QImage::Format_RGB32), textAreas(frm, screen)};
}

// Keys are pressed and released before the tick they belong to. Right falls on ticks 4, 13, 22,
// Left on 8, 22, 36 and Down on 2, 8, 14; on tick 22 Right comes before Left, and that order is
// part of the script.
void playScript(Rig& rig, int ticks) {
    rig.frm->seedRandom(kScriptSeed);
    for (int t = 0; t < ticks; ++t) {
        if (t % 9 == 4) {
            rig.pressKey(Qt::Key_Right);
            rig.releaseKey(Qt::Key_Right);
        }
        if (t % 14 == 8) {
            rig.pressKey(Qt::Key_Left);
            rig.releaseKey(Qt::Key_Left);
        }
        if (t % 6 == 2) {
            rig.pressKey(Qt::Key_Down);
            rig.releaseKey(Qt::Key_Down);
        }
        rig.tick();
    }
}

QString refPath(const char* name) {
    // The macro must be a string literal, as it is joined to "/" at compile time.
    return QStringLiteral(MIRELO_MAINFRM_REF_DIR "/") + QLatin1String(name);
}

// Compares outside the mask; on a difference leaves the shot and a map of the differences in the
// current folder.
void expectLikeReference(const Shot& shot, const char* name) {
    const QString path = refPath(name);
    // The variable only has to exist, even with an empty value. The shot then becomes the
    // reference and nothing is compared.
    if (qEnvironmentVariableIsSet("MIRELO_UPDATE_REFS")) {
        ASSERT_TRUE(shot.image.save(path));
        std::printf("wrote %s\n", qPrintable(path));
        return;
    }
    const QImage ref = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ref.isNull()) << "no reference " << path.toStdString();
    // Equal sizes are required before the loop, which reads both images at the same coordinates.
    ASSERT_EQ(shot.image.size(), ref.size());
    QImage diff(ref.size(), QImage::Format_RGB32);
    diff.fill(Qt::black);
    int differing = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            if (shot.textMask.contains(QPoint(x, y))) {
                // In the difference map masked pixels are dark grey, equal ones black and
                // differing ones red.
                diff.setPixel(x, y, qRgb(40, 40, 40));
                continue;
            }
            if (shot.image.pixel(x, y) != ref.pixel(x, y)) {
                ++differing;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    if (differing) {
        shot.image.save(QStringLiteral("got-") + QLatin1String(name));
        diff.save(QStringLiteral("diff-") + QLatin1String(name));
    }
    EXPECT_EQ(differing, 0) << name << ": see got-" << name << " and diff-" << name << " in "
                            << QDir::currentPath().toStdString();
}

TEST(Screenshot, AtStart) {
    if (!gHaveDisplay) GTEST_SKIP() << "no Xvfb here";
    Rig rig;
    showOnScreen(*rig.frm);
    expectLikeReference(capture(*rig.frm, rig.game.screen), "start.png");
}

TEST(Screenshot, AfterAScriptedGame) {
    if (!gHaveDisplay) GTEST_SKIP() << "no Xvfb here";
    Rig rig;
    rig.frm->setWaitMilliseconds(1);
    rig.start();
    showOnScreen(*rig.frm);
    playScript(rig, kScriptTicks);
    // A game that ended during the script would have no window left to compare.
    ASSERT_TRUE(rig.game.windowLoaded());
    expectLikeReference(capture(*rig.frm, rig.game.screen), "scripted.png");
}

TEST(Screenshot, AtTwiceAndThriceTheScaleThePixelArtStaysSharp) {
    if (!gHaveDisplay) GTEST_SKIP() << "no Xvfb here";
    Rig rig;
    showOnScreen(*rig.frm);
    const Shot one = capture(*rig.frm, rig.game.screen);
    // Every colour the window may show: those of the 1x window and of every picture.
    QSet<QRgb> palette;
    auto addColours = [&palette](const QImage& img) {
        // ARGB32 is not premultiplied, so colours are read as stored. Only fully opaque pixels
        // enter the palette, since a translucent one shows mixed with its background.
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(argb.pixel(x, y)) == 255) palette.insert(argb.pixel(x, y) | 0xff000000u);
    };
    addColours(one.image);
    // The pictures are added whole because a picture drawn smaller than its size can show pixels
    // at 2x or 3x that are skipped at 1x.
    for (int i = 0; i < kMasterCount; ++i) addColours(platform::masterPicture(i));
    for (int i = 0; i < 17; ++i) addColours(platform::wakuPicture(i));
    for (int i = 0; i < 2; ++i) addColours(platform::saruPicture(i));
    addColours(platform::trayPicture());
    for (int n = 30; n <= 33; ++n) addColours(platform::loadBitmapResource(n));

    for (const int scale : {2, 3}) {
        SCOPED_TRACE(std::to_string(scale) + "x");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("scaled.png"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt reads this variable when the application object starts, so each scale needs a process
        // of its own.
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());  // a lock of its own
        child.setProcessEnvironment(env);
        // Starts this same test program again; the output path becomes argv[2], where
        // runScaledChild() reads it.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kScaledChildArg), out});
        ASSERT_TRUE(child.waitForFinished(kChildTimeoutMs));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QImage big = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(big.size(), one.image.size() * scale);
        // Where the window paints no picture (the bands, the panel's shapes) each pixel becomes a
        // square of its colour, scale pixels wide.
        int differing = 0;
        // In unscaled pixels. QRect's right() and bottom() are the last pixels inside, so the
        // loops use <=: the first area runs from x 17 to 336.
        const QRect flat[] = {QRect(17, 90, 320, 270), QRect(353, 193, 151, 231)};
        for (const QRect& area : flat)
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (one.textMask.contains(QPoint(x, y))) continue;
                    // d walks the square row by row: at scale 3, d = 5 is offset 2,1. Each
                    // mismatch is counted, but only the first ten are reported.
                    for (int d = 0; d < scale * scale; ++d)
                        if (big.pixel(scale * x + d % scale, scale * y + d / scale) !=
                                one.image.pixel(x, y) &&
                            ++differing <= 10)
                            ADD_FAILURE() << "square at " << x << "," << y;
                }
        // Everywhere else scaling is nearest-neighbour: every device pixel shows a colour of the 1x
        // window or of a picture; smoothing would make colours of its own.
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x) {
                // This pass covers the whole picture, the flat areas included, and goes on with
                // the same count, so its limit of twenty includes the failures found above.
                if (one.textMask.contains(QPoint(x / scale, y / scale))) continue;
                if (!palette.contains(big.pixel(x, y) | 0xff000000u) && ++differing <= 20)
                    ADD_FAILURE() << "blended colour at device " << x << "," << y;
            }
        if (differing) big.save(QStringLiteral("got-scaled-%1x.png").arg(scale));
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace

// Runs in the child process. The parent sees only the saved file and the exit code, 0 when the
// save worked and 1 when it failed.
int runScaledChild(int /*argc*/, char** argv) {
    Rig rig;
    showOnScreen(*rig.frm);
    rig.frm->flushScreen();
    pumpFor(kSettleMs);
    const QPoint at = rig.frm->view()->mapTo(rig.frm, QPoint(0, 0));
    // The pixmap is saved at device resolution, without a mask; the parent checks that its size is
    // the 1x size times the scale.
    const QPixmap pm = rig.frm->screen()->grabWindow(
        rig.frm->winId(), at.x(), at.y(), rig.frm->view()->width(), rig.frm->view()->height());
    return pm.toImage().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}

}  // namespace mirelo::test
