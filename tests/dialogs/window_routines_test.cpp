// The shared window routines: centring with halves to even, the program folder's separator, and
// the game's faces as the three dialogs use them.
#include "windows/window_routines.h"
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>
#include <memory>

#include "windows/frmver.h"
#include "windows/rank.h"
#include "windows/splashform.h"
#include "windows/twips.h"
#include "platform/paths.h"

namespace mirelo::windows {

using namespace core;
using namespace platform;
namespace {

// Rounding halves to the even neighbour matters for odd differences: 1003 - 1000 = 3 gives 1.5 and
// goes up to 2, while a difference of 5 gives 2.5 and goes down to 2. Differences below zero
// follow the same rule, so a window larger than its screen can start outside it.
TEST(CentredOffset, HalvesGoToTheEvenNeighbour) {
    const struct {
        int screen, window, offset;
    } rows[] = {
        {1001, 1000, 0},                          // 0.5 -> 0
        {1003, 1000, 2},                          // 1.5 -> 2
        {1005, 1000, 2},                          // 2.5 -> 2
        {1007, 1000, 4},                          // 3.5 -> 4
        {1000, 1000, 0},    {1000, 1003, -2},     // a window larger than the screen: -1.5 -> -2
        {1000, 1001, 0},                          // -0.5 -> 0
        {1000, 1400, -200}, {19200, 6435, 6382},  // (19200 - 6435) / 2 = 6382.5 -> 6382
    };
    for (const auto& r : rows)
        EXPECT_EQ(centredOffset(r.screen, r.window), r.offset) << r.screen << " - " << r.window;
}

// GNOME's Wayland session goes through XWayland, where mutter draws GNOME's own title bar; the
// player's own choice of platform, and every other desktop, stay as they are.
TEST(ThroughXWayland, OnlyOnGnomesWaylandSessionAndOnlyWhenThePlayerChoseNoPlatform) {
    struct Case {
        const char* desktop;
        bool chosen, x, wayland, expected;
    };
    const Case cases[] = {
        {"GNOME", false, true, true, true},
        {"ubuntu:GNOME", false, true, true, true},
        {"GNOME-Classic:GNOME", false, true, true, true},
        {"GNOME", true, true, true, false},    // QT_QPA_PLATFORM set by the player
        {"GNOME", false, false, true, false},  // no XWayland
        {"GNOME", false, true, false, false},  // GNOME on X11: xcb anyway
        {"KDE", false, true, true, false},
        {"sway", false, true, true, false},
        {"", false, true, true, false},
        {"GNOMEISH", false, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            platform::throughXWayland(QString::fromLatin1(c.desktop), c.chosen, c.x, c.wayland),
            c.expected)
            << c.desktop << " chosen " << c.chosen << " x " << c.x << " wayland " << c.wayland;
}

TEST(CenterForm, MovesTheWindowToTheMiddleOfItsScreen) {
    QWidget window;
    // 429 pixels are 429 * 15 = 6435 twips, the width used in the last row above.
    window.setFixedSize(429, 287);
    CenterForm(window);
    const QRect screen = window.screen()->geometry();
    const int tw = windows::kTwipsPerPixel;
    // pos() counts from the frame's corner, so the frame's size is what has to be centred. The
    // halving is done in twips and only its result turned into pixels; halving whole pixels could
    // round differently.
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(window.pos().x(),
              screen.left() + windows::px(centredOffset(screen.width() * tw, frame.width() * tw)));
    EXPECT_EQ(window.pos().y(),
              screen.top() + windows::px(centredOffset(screen.height() * tw, frame.height() * tw)));
    EXPECT_EQ(window.size(), QSize(429, 287));
}

TEST(AppFolderPath, EndsInExactlyOneSeparator) {
    const std::pair<const char*, const char*> rows[] = {
        {"/usr/games", "/usr/games/"},
        {"/usr/games/", "/usr/games/"},
        {"/usr/games//", "/usr/games/"},
        {"/", "/"},
        {"//", "/"},
        {"relative/dir", "relative/dir/"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(withTrailingSeparator(in), QString(out)) << in;
    // The folder itself depends on where the test program lies, so only the ending is checked.
    EXPECT_TRUE(AppFolder().endsWith('/'));
    EXPECT_FALSE(AppFolder().endsWith("//"));
}

// The layouts name system faces of another platform: every text of the title, version and
// hi-score windows must come out in Debian's IPA face that stands in for its face, at its size.
TEST(DialogFonts, EveryTextResolvesToItsIpaFace) {
    const struct {
        const char* face;
        const char* ipa;
    } faces[] = {
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
    };
    Ranking ranking{};
    std::unique_ptr<QWidget> windows[] = {std::make_unique<windows::SplashForm>(ranking),
                                          std::make_unique<windows::FrmVer>(),
                                          std::make_unique<windows::Rank>(ranking)};
    int checked = 0;
    for (const auto& window : windows) {
        QList<QWidget*> texts;
        // Labels that hold a picture draw no text, so their font says nothing.
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->pixmap().isNull()) texts << l;
        for (QLineEdit* e : window->findChildren<QLineEdit*>()) texts << e;
        for (QWidget* w : texts) {
            SCOPED_TRACE(w->objectName().toStdString());
            const QString requested = w->font().families().value(0);
            // Stays null when the text asks for a face outside the table; the assertion below then
            // stops before a null name is compared.
            const char* ipa = nullptr;
            for (const auto& f : faces)
                if (requested == standInFamily(QString::fromUtf8(f.face))) ipa = f.ipa;
            ASSERT_NE(ipa, nullptr) << requested.toStdString();
            // QFont only repeats what was asked for; QFontInfo tells which face was really
            // matched, so a missing font shows up as another family.
            const QFontInfo info(w->font());
            EXPECT_EQ(info.family(), QLatin1String(ipa));
            EXPECT_EQ(info.pixelSize(), w->font().pixelSize());
            ++checked;
        }
    }
    // Keeps the test from passing with hardly any text found, as the checks above run once per
    // text.
    EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace mirelo::windows
