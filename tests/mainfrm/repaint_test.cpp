// What the game window repaints: the rectangles where two screens of the game differ, case by
// case, and over random games every pixel that changes lies inside them and comes out as a
// whole repaint would draw it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "core/game.h"
#include "windows/mainfrm_layout.h"
#include "windows/mainfrm_render.h"
#include "windows/twips.h"
#include "support.h"

namespace mirelo::test {

using namespace core;
namespace {

using windows::pxRect;
using windows::layout::Element;

// A board of one tile in row 4, column 1, the monkey and spout where a new game puts them.
Screen baseScreen() {
    Screen s;
    // Case expectations for this tile are literal numbers: columnLeft(1) is 960 and rowTop(4) is
    // 2760, so moving it here means rewriting them.
    s.Spright[3] = Sprite{4, columnLeft(1), rowTop(4), kCellSize, kCellSize, true, false};
    // The score case hands this "0" to readouts() as the old text. ChanceText is not set here, so
    // the chances case, with "3" as its old text, leans on what a new Screen holds.
    s.ScoreText = "0";
    s.RankinText = "0";
    s.PortraitBitmap = kPortraitBitmap;
    s.BannerBitmap = kFirstBannerBitmap;
    return s;
}

// Unites four rectangles, the old and the new text of both copies, because the old text has to be
// erased as well as the new one drawn.
QRect readouts(const windows::MainFrmRenderer& r, Element e, const QString& was,
               const QString& is) {
    // A default QRect is null, and Qt's union with a null rectangle returns the other one, so the
    // result is not stretched to the origin.
    QRect all;
    for (int index : {0, 1}) {
        // Dereferenced without a check: e must be an element that the layout holds at index 0 and
        // at index 1.
        const auto* item = windows::layout::find(e, index);
        all |= r.readoutRect(*item, was) | r.readoutRect(*item, is);
    }
    return all;
}

// One row of the table: `change` edits a copy of baseScreen(), and `expected` is a function
// because text sizes are known only once the test has built its renderer.
struct RepaintCase {
    const char* what;
    std::function<void(Screen&)> change;
    // The expected rectangles, given the renderer (for the sizes of texts).
    std::function<std::vector<QRect>(const windows::MainFrmRenderer&)> expected;
};

std::vector<QRect> none(const windows::MainFrmRenderer&) { return {}; }

// Numbers given to pxRect are left, top, width and height in the game's units. Columns lie 720
// apart and rows 480, while a tile is 480 square. A tile that falls 240 therefore overlaps its old
// place and gives one rectangle, 480 + 240 = 720 high.
const RepaintCase kCases[] = {
    {"nothing changes", [](Screen&) {}, none},
    {"the timer and the sound switch draw nothing",
     [](Screen& s) {
         s.TimerEnabled = true;
         s.TimerInterval = 100;
         s.SoundOn = false;
     },
     none},
    {"a tile falls half a row: where it was and is, as one",
     [](Screen& s) { s.Spright[3].top += 240; },
     [](auto&) { return std::vector{pxRect(960, 2760, 480, 720)}; }},
    {"a tile swaps a column right: two places a column apart",
     [](Screen& s) { s.Spright[3].left += 720; },
     [](auto&) {
         // The old place ends at 960 + 480 = 1440 and the new one starts at 1680; the gap of 240
         // keeps them two rectangles.
         return std::vector{pxRect(960, 2760, 480, 480), pxRect(1680, 2760, 480, 480)};
     }},
    {"a tile is re-pictured in place", [](Screen& s) { s.Spright[3].picture = 7; },
     [](auto&) { return std::vector{pxRect(960, 2760, 480, 480)}; }},
    {"a tile is erased: where it was", [](Screen& s) { s.Spright[3].visible = false; },
     [](auto&) { return std::vector{pxRect(960, 2760, 480, 480)}; }},
    {"a tile spawns: where it is now",
     [](Screen& s) { s.Spright[9] = Sprite{0, columnLeft(5), rowTop(0), 480, 480, true, false}; },
     [](auto&) { return std::vector{pxRect(3840, 840, 480, 480)}; }},
    {"a hidden sprite that moves draws nothing",
     [](Screen& s) {
         // baseScreen() leaves sprite 20 alone, so it is hidden both before and after the change,
         // and neither its place nor its picture may count.
         s.Spright[20].left = 2400;
         s.Spright[20].picture = 2;
     },
     none},
    {"a blast stretches its tile over its neighbours: one rectangle round both",
     [](Screen& s) {
         Sprite& b = s.Spright[3];
         // The right side is built from the old b before the assignment: left 960 - 720 = 240, top
         // 2760 - 480 = 2280. The blast then spans 240 to 2240 across and 2280 to 3240 down, which
         // already contains the old tile, so the union is the blast itself.
         b = Sprite{14, b.left - 720, b.top - 480, 2000, 960, true, true};
     },
     [](auto&) { return std::vector{pxRect(240, 2280, 2000, 960)}; }},
    {"a falling tile at the top and the monkey at the foot: two rectangles",
     [](Screen& s) {
         s.Spright[9] = Sprite{0, columnLeft(0), rowTop(0), 480, 480, true, false};
         s.SaruPicture = 1;
     },
     [](auto&) {
         // One box round both would reach from 840 down to 5640 + 735 = 6375; changes this far
         // apart must stay separate.
         return std::vector{pxRect(240, 840, 480, 480), pxRect(360, 5640, 960, 735)};
     }},
    {"the monkey steps right: both places as one", [](Screen& s) { s.SaruLeft = saruLeft(1); },
     [](auto&) { return std::vector{pxRect(360, 5640, 960 + 720, 735)}; }},
    {"the spout moves from column 0 to 4: two markers",
     [](Screen& s) { s.SpoutLeft = spoutLeft(4); },
     [](auto&) {
         // Markers follow the column pitch: 360 + 4 * 720 = 3240.
         return std::vector{pxRect(360, 840, 240, 240), pxRect(3240, 840, 240, 240)};
     }},
    {"the score grows a digit: both copies, the old and the new text",
     [](Screen& s) { s.ScoreText = "10"; },
     [](const windows::MainFrmRenderer& r) {
         // A vector of one: the two copies must come back merged, not as a rectangle for each.
         return std::vector{readouts(r, Element::ScoreLbl, "0", "10")};
     }},
    {"the chances fall by one", [](Screen& s) { s.ChanceText = "1"; },
     [](const windows::MainFrmRenderer& r) {
         return std::vector{readouts(r, Element::ChanceLbl, "3", "1")};
     }},
    {"the banner turns a frame", [](Screen& s) { s.BannerBitmap = kFirstBannerBitmap + 1; },
     [](auto&) { return std::vector{pxRect(5280, 2040, 2295, 810)}; }},
    {"the caption shows: both labels, overlapping, as one",
     [](Screen& s) {
         // The expectation below repeats these two labels word for word, so text and positions
         // have to be changed in both places.
         s.msgLbl[0] = {"You lose", 1560, 3000, true};
         s.msgLbl[1] = {"You lose", 1610, 3000, true};
     },
     [](const windows::MainFrmRenderer& r) {
         return std::vector{r.messageRect({"You lose", 1560, 3000, true}) |
                            r.messageRect({"You lose", 1610, 3000, true})};
     }},
    {"a hidden caption whose text changes draws nothing",
     [](Screen& s) { s.msgLbl[0].text = "Game Over"; }, none},
};

// Runs the table, each case from a fresh base screen so that no change carries over into the next.
TEST(Repaint, CoversWhatChangedBetweenTwoScreens) {
    windows::MainFrmRenderer renderer;
    for (const RepaintCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const Screen before = baseScreen();
        Screen after = before;
        c.change(after);
        const std::vector<QRect> got = renderer.changedRects(before, after);
        const std::vector<QRect> want = c.expected(renderer);
        // A wrong count ends the whole test here, and the later cases do not run.
        ASSERT_EQ(got.size(), want.size());
        // The order of the rectangles is left free. As the counts are equal and the wanted
        // rectangles of a case differ from one another, finding each of them also shows that
        // nothing extra came back.
        for (const QRect& r : want)
            EXPECT_NE(std::find(got.begin(), got.end(), r), got.end())
                << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

// A game on a scripted host: random keys between ticks, pauses that end at once.
class ScriptHost : public Host {
public:
    explicit ScriptHost(uint64_t seed) : dice(seed) {}
    // The game draws from its own generator, apart from the player's, so the choice of keys does
    // not use up the game's numbers.
    double random() override { return dice.next(); }
    void playSound(int) override {}
    // Only notes the request. The test loads the window again at the start of its next step, once
    // the game's own call has returned.
    void unloadGameWindow() override { unloaded = true; }
    void openNameEntry(int) override {}
    SplitMix64 dice;
    bool unloaded = false;
};

// `was` with only `rects` painted again from `screen`, clipped to them as a window's paint is.
QImage repaintedIn(const windows::MainFrmRenderer& renderer, const Screen& screen, QImage was,
                   const std::vector<QRect>& rects) {
    QRegion region;
    for (const QRect& r : rects) region += r;
    if (region.isEmpty()) return was;
    // `was` is a by-value copy, and QImage detaches when painted on, so the caller's picture stays
    // as it was for later use.
    QPainter p(&was);
    // paint() is told the region too, but the clip makes sure that whatever it draws outside is
    // lost, so a rectangle that is too small shows up as a difference.
    p.setClipRegion(region);
    renderer.paint(p, screen, region);
    return was;
}

// The first device pixel where two pictures differ, or an empty string.
std::string firstDifference(const QImage& a, const QImage& b, int scale) {
    // The position returned is divided by the scale: at 3x, device pixel 10,4 is reported as
    // "3,1".
    for (int y = 0; y < a.height(); ++y) {
        // Rows are read as 32-bit pixels, so both images need a 32-bit format and the same size.
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (p[x] != q[x]) return std::to_string(x / scale) + "," + std::to_string(y / scale);
    }
    return "";
}

// Every device pixel that differs between the two screens' pictures lies in a repainted
// rectangle; returns the first that does not, or an empty string.
std::string firstMissed(const QImage& was, const QImage& is, const std::vector<QRect>& rects,
                        int scale) {
    // The region is in unscaled pixels, so device coordinates are divided before the lookup: at
    // 2x, columns 34 and 35 both ask about 17.
    QRegion covered;
    for (const QRect& r : rects) covered += r;
    for (int y = 0; y < was.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(was.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(is.constScanLine(y));
        for (int x = 0; x < was.width(); ++x)
            if (a[x] != b[x] && !covered.contains(QPoint(x / scale, y / scale)))
                return std::to_string(x / scale) + "," + std::to_string(y / scale);
    }
    return "";
}

// The repaint of a window is its changed rectangles painted over what it showed; over random
// games that must give, pixel for pixel, what painting the whole window gives.
TEST(Repaint, OverRandomGamesRepaintingTheChangesGivesTheWholePicture) {
    windows::MainFrmRenderer renderer;
    renderer.paintBands();
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(scale) + "x");
        Game game;
        // Seeds are 8, 9 and 10 for the three scales, while the player starts from 99 each time.
        // All are fixed, so a failing step can be reached again.
        ScriptHost host(7 + scale);
        SplitMix64 player(99);
        game.loadWindow(host);
        game.setTimerEnabled(true);
        // `shown` and `picture` go together: the picture is always the drawing of that screen.
        // Both must be replaced at the same time, here, after a reload and at the end of a step.
        Screen shown = game.screen;
        QImage picture = drawnAt(renderer, shown, scale);
        int rectsSeen = 0;
        // Each step draws and scans whole pictures, and a 3x picture has nine times the pixels, so
        // the larger scales take fewer steps.
        for (int step = 0; step < (scale == 1 ? 1000 : 150); ++step) {
            if (host.unloaded) {
                host.unloaded = false;
                game.loadWindow(host);
                game.setTimerEnabled(true);
                // The comparison starts afresh from the new window, so differences across the
                // reload are not tested.
                shown = game.screen;
                picture = drawnAt(renderer, shown, scale);
            }
            // One draw picks one action: 0.37 falls between 0.3 and 0.45 and presses Down, while
            // 0.6 and above, about four steps in ten, runs a timer tick and resumes it until no
            // pause is left.
            const double r = player.next();
            if (r < 0.15)
                game.Form_KeyDown(kKeyLeft);
            else if (r < 0.3)
                game.Form_KeyDown(kKeyRight);
            else if (r < 0.45)
                game.Form_KeyDown(kKeyDown);
            else if (r < 0.6)
                game.Form_KeyUp();
            else
                for (game.Timer1_Timer(); game.paused();) game.resume();
            const std::vector<QRect> rects = renderer.changedRects(shown, game.screen);
            rectsSeen += static_cast<int>(rects.size());
            // The list is short: no two of its rectangles overlap.
            for (size_t i = 0; i < rects.size(); ++i)
                for (size_t j = i + 1; j < rects.size(); ++j)
                    ASSERT_FALSE(rects[i].intersects(rects[j])) << "step " << step;
            const QImage now = drawnAt(renderer, game.screen, scale);
            // Checked ahead of the repaint because it names the cause: a changed pixel that no
            // rectangle covers. The second check also catches a clipped paint that draws something
            // else than a whole one.
            const std::string missed = firstMissed(picture, now, rects, scale);
            ASSERT_EQ(missed, "") << "step " << step << ": a changed pixel not repainted";
            const QImage repainted = repaintedIn(renderer, game.screen, picture, rects);
            ASSERT_EQ(firstDifference(repainted, now, scale), "")
                << "step " << step << ": the repaint differs from the whole picture";
            shown = game.screen;
            picture = now;
        }
        // Guards against an empty success: a game whose screen never changed would pass every
        // check above.
        EXPECT_GT(rectsSeen, 100);
    }
}

}  // namespace
}  // namespace mirelo::test
