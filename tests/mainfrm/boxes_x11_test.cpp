// Message boxes with their parent on X11 without a window manager: a box the program opens as it
// starts maps after the title window, transient for it, above it and with the keyboard, and Enter
// answers it at once; once a box or the level question closes, the keyboard is back in the window
// it came from (not the root window), also after the windows the game's menus open.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "platform/ranking_file.h"
#include "tests/dialogs/support.h"
#include "tests/mainfrm/menu_steps.h"
#include "tests/replay/support.h"
#include "windows/mainfrm.h"
#include "xvfb_support.h"

namespace mirelo::test {
namespace {

constexpr int kWaitMs = 5000;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t idOf(QWidget& w) { return static_cast<xcb_window_t>(w.winId()); }

// The X server's own view: who has the keyboard, and the root's children bottom to top.
xcb_window_t inputFocus() {
    xcb_connection_t* c = connection();
    Reply<xcb_get_input_focus_reply_t> r(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return r ? r->focus : XCB_NONE;
}

int stackingPlace(xcb_window_t window) {
    xcb_connection_t* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr),
                                    &std::free);
    if (!r) return -1;
    const xcb_window_t* children = xcb_query_tree_children(r.get());
    for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i)
        if (children[i] == window) return i;
    return -1;
}

xcb_window_t transientFor(xcb_window_t window) {
    xcb_connection_t* c = connection();
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, window, XCB_ATOM_WM_TRANSIENT_FOR,
                                                XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!r || xcb_get_property_value_length(r.get()) < 4) return XCB_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
}

bool hasKeyboard(QWidget& window) {
    return pumpUntil(
        [&] {
            return QGuiApplication::focusWindow() == window.windowHandle() &&
                   inputFocus() == idOf(window);
        },
        kWaitMs);
}

bool skipHere(std::string* why) {
    if (!gHaveDisplay)
        *why = "no Xvfb here";
    else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        *why = "no xdotool here";
    return !why->empty();
}

// The box open now, once it is on the screen.
QMessageBox* shownBox() {
    QMessageBox* box = nullptr;
    pumpUntil(
        [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->windowHandle() && box->windowHandle()->isExposed();
        },
        kWaitMs);
    return box;
}

// The ranking files a start meets: none (error 53), and one that is no ranking.
struct StartCase {
    const char* name;
    const char* contents;  // nullptr: no file
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartBox : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartBox, MapsOverTheTitleWindowWithTheKeyboardAndEnterAnswersIt) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    testing::ScratchFolder cwd;
    if (GetParam().contents) {
        QFile file(cwd.file(QStringLiteral("Mirelo.Rnk")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    app::App app;
    app.start();
    QWidget& title = *app.titleWindow();
    QMessageBox* box = shownBox();
    ASSERT_TRUE(box) << "no message box";
    const xcb_window_t boxId = idOf(*box);
    EXPECT_EQ(transientFor(boxId), idOf(title));
    EXPECT_GT(stackingPlace(boxId), stackingPlace(idOf(title))) << "the box is under its parent";
    EXPECT_TRUE(hasKeyboard(*box)) << "focus on " << inputFocus();
    const QPointer<QMessageBox> open(box);
    EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}, 80));
    EXPECT_TRUE(pumpUntil([&] { return !open || !open->isVisible(); }, kWaitMs))
        << "Enter did not answer the box";
    EXPECT_TRUE(hasKeyboard(title)) << "focus on " << inputFocus();
}

INSTANTIATE_TEST_SUITE_P(Boxes, StartBox,
                         ::testing::Values(StartCase{"NoRanking", nullptr},
                                           StartCase{"NotARanking", "no ranking at all\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game window in play, over a ranking that opens without a box, with the keyboard.
class GameWithKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (skipHere(&why)) GTEST_SKIP() << why;
        ASSERT_EQ(platform::saveRankingFile(core::Ranking{},
                                            cwd_.file(QStringLiteral("Mirelo.Rnk"))),
                  0);
        app_.start();
        frm = replay_test::startHeldGame(app_);
        ASSERT_TRUE(frm);
        frm->activateWindow();
        ASSERT_TRUE(hasKeyboard(*frm));
    }

    testing::ScratchFolder cwd_;
    app::App app_;
    QPointer<windows::MainFrm> frm;
};

TEST_F(GameWithKeyboard, AfterTheLevelQuestionTheGameWindowHasTheKeyboard) {
    for (const char* answer : {"Return", "Escape"}) {
        SCOPED_TRACE(answer);
        frm->mnu_4_Click(5);
        QMessageBox* box = shownBox();
        ASSERT_TRUE(box);
        EXPECT_TRUE(hasKeyboard(*box));
        const QPointer<QMessageBox> open(box);
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QLatin1String(answer)}, 80));
        EXPECT_TRUE(pumpUntil([&] { return !open || !open->isVisible(); }, kWaitMs));
        EXPECT_TRUE(hasKeyboard(*frm)) << "focus on " << inputFocus();
    }
}

// The windows the game window's menus open over it, and the real press that closes each.
struct MenuWindowCase {
    const char* name;
    void (*open)(windows::MainFrm&);
    // xdotool's words for the press, given the window that opened
    QStringList (*press)(QWidget& opened);
};

void PrintTo(const MenuWindowCase& c, std::ostream* os) { *os << c.name; }

QStringList keyPress(const char* key) { return {QStringLiteral("key"), QLatin1String(key)}; }

const MenuWindowCase kMenuWindows[] = {
    {"Options", [](windows::MainFrm& f) { f.mnu_2_Click(4); },
     [](QWidget&) { return keyPress("Escape"); }},
    {"RecordingPicker", [](windows::MainFrm& f) { f.mnu_2_Click(5); },
     [](QWidget&) { return keyPress("Escape"); }},
    {"HiScores", [](windows::MainFrm& f) { f.mnu_1_Click(5); },
     [](QWidget&) { return keyPress("space"); }},
    // The version window closes on a click on its background: its top-left corner.
    {"Version", [](windows::MainFrm& f) { f.mnu_3_Click(2); },
     [](QWidget& w) {
         return xdotoolAt(&w, QPoint(4, 4)) << QStringLiteral("click") << QStringLiteral("1");
     }},
};

class MenuWindowClosed : public GameWithKeyboard,
                         public ::testing::WithParamInterface<MenuWindowCase> {};

TEST_P(MenuWindowClosed, TheGameWindowHasTheKeyboardAgain) {
    GetParam().open(*frm);
    QWidget* opened = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            opened = QApplication::activeWindow();
            return opened && opened != frm.data() && opened->windowHandle()->isExposed() &&
                   inputFocus() == idOf(*opened);
        },
        kWaitMs))
        << "no window took the keyboard";
    const QPointer<QWidget> open(opened);
    EXPECT_TRUE(xdotool(GetParam().press(*opened), 80));
    EXPECT_TRUE(pumpUntil([&] { return !open || !open->isVisible(); }, kWaitMs))
        << "the press did not close it";
    EXPECT_TRUE(hasKeyboard(*frm)) << "focus on " << inputFocus();
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuWindowClosed, ::testing::ValuesIn(kMenuWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirelo::test
