// The fixed-size windows offer no maximise button: neither Qt's window flags (which every
// decoration Qt draws itself goes by) nor the Motif hints Qt's X11 platform gives the window
// manager, for the title, game, hi-score and version windows, a message box and the level
// question.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <cstring>
#include <memory>
#include <optional>

#include "app/app.h"
#include "platform/ranking_file.h"
#include "tests/dialogs/support.h"
#include "tests/replay/support.h"
#include "windows/frmver.h"
#include "windows/mainfrm.h"
#include "windows/message_boxes.h"
#include "windows/rank.h"
#include "xvfb_support.h"

namespace mirelo::test {

using namespace core;
namespace {

constexpr int kWaitMs = 5000;

// _MOTIF_WM_HINTS: which fields count, the window manager's functions, the decorations.
constexpr uint32_t kHintsFunctions = 1, kHintsDecorations = 2;
constexpr uint32_t kFunctionAll = 1, kFunctionMaximise = 16;
constexpr uint32_t kDecorAll = 1, kDecorMaximise = 64;

struct MotifHints {
    uint32_t flags = 0, functions = 0, decorations = 0;
};

// The window's Motif hints as the X server has them; nothing when Qt set none.
std::optional<MotifHints> motifHints(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const char name[] = "_MOTIF_WM_HINTS";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()),
                                                atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 5),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 12)
        return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return MotifHints{v[0], v[1], v[2]};
}

// No maximise in the flags; and on X11 none in the hints the window manager reads: neither a
// maximise button among the decorations nor maximising among the functions.
void expectNoMaximise(QWidget* window, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(window);
    ASSERT_TRUE(pumpUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); },
                                       kWaitMs));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint) << window->windowFlags();
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not a fixed-size window";
    const std::optional<MotifHints> hints = motifHints(*window);
    // Without hints the window manager decides by the size hints alone (minimum = maximum).
    if (!hints) return;
    if (hints->flags & kHintsDecorations) {
        EXPECT_FALSE(hints->decorations & (kDecorAll | kDecorMaximise)) << hints->decorations;
    }
    if (hints->flags & kHintsFunctions) {
        EXPECT_FALSE(hints->functions & (kFunctionAll | kFunctionMaximise)) << hints->functions;
    }
}

QWidget* topLevelNamed(const char* objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(objectName)) return w;
    return nullptr;
}

TEST(WindowHints, FixedSizeWindowsOfferNoMaximise) {
    if (!gHaveDisplay) GTEST_SKIP() << "no X server";
    testing::ScratchFolder cwd;
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    {
        app::App app;
        app.start();
        expectNoMaximise(app.titleWindow(), "title window");
        QPointer<windows::MainFrm> frm = replay_test::startHeldGame(app);
        expectNoMaximise(frm, "game window");
        app.showVersion();
        expectNoMaximise(topLevelNamed("frmVer"), "version window");
        app.showRankView();
        expectNoMaximise(topLevelNamed("Rank"), "hi-score window");

        // The level question, over the game window.
        ASSERT_TRUE(frm);
        frm->menuItem(windows::MenuGroup::mnu_4, 5)->trigger();
        ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget(); }, kWaitMs));
        QWidget* question = QApplication::activeModalWidget();
        expectNoMaximise(question, "level question");
        question->close();
        ASSERT_TRUE(pumpUntil([] { return !QApplication::activeModalWidget(); }, kWaitMs));

        // A message box, and the hi-score window as the name entry.
        QMessageBox* box =
            windows::openMessage(frm, QMessageBox::NoIcon, QStringLiteral("?"), QMessageBox::Ok);
        expectNoMaximise(box, "message box");
        box->close();
        ASSERT_TRUE(pumpUntil([] { return !QApplication::activeModalWidget(); }, kWaitMs));
        app.openRankEntry(0, {});
        expectNoMaximise(QApplication::activeModalWidget(), "name entry");
        QApplication::activeModalWidget()->close();
        app.finish();
    }
    settle();
}

}  // namespace
}  // namespace mirelo::test
