// Recorded games in which menus open and close every way a player can, with real keys and clicks
// on an X server (XTEST through xdotool): each recording holds all the game received, the key
// release at a menu's close included, and verifies with mirelo-sim.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include "tests/mainfrm/xvfb_support.h"
#include "tests/replay/support.h"
#include "windows/mainfrm_record.h"

namespace mirelo::replay_test {
namespace {

constexpr int kToolTimeoutMs = 10000;
constexpr int kSettleMs = 120;
constexpr int kWaitMs = 5000;

bool xdotool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForStarted(kToolTimeoutMs)) return false;
    pumpUntil([&tool] { return tool.state() == QProcess::NotRunning; }, kToolTimeoutMs);
    pumpFor(kSettleMs);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// A point of a widget as the X server counts it.
QStringList at(const QWidget* widget, QPoint point) {
    const QPoint p = widget->mapToGlobal(point);
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

QAction* title(windows::MainFrm& frm, const char* text) {
    for (QAction* a : frm.menuBar()->actions())
        if (a->text().startsWith(QString::fromUtf8(text))) return a;
    return nullptr;
}

enum class Step { Keys, Raw, ClickTitle, ClickItem, ClickBoard };
struct MenuStep {
    Step step;
    const char* what;  // keys, raw xdotool words, a title or an item's text to click
};
struct MenuCase {
    const char* name;
    // The first step opens a menu, the last closes every menu. A press held from before the
    // menu opened (and let go in it) leaves no swap armed: the close's release must arm it.
    std::vector<MenuStep> steps;
};

// A game window recording into `folder` with its game timer running, on the screen with the
// keyboard.
struct PlayedRig {
    explicit PlayedRig(const QString& folder) : frm(new windows::MainFrm(game, services)) {
        frm->recordInto(folder);
        frm->setWaitMilliseconds(30);
        if (!frm->load()) throw std::runtime_error("load failed");
        game.setTimerEnabled(true);  // as the start button does
        frm->show();
        frm->activateWindow();
        frm->windowHandle()->requestActivate();
        pumpUntil([this] { return QGuiApplication::focusWindow() == frm->windowHandle(); },
                  kWaitMs);
    }
    ~PlayedRig() {
        if (frm && !frm->unloaded()) delete frm.data();
        test::settle();
    }
    Game game;
    test::FakeServices services;
    QPointer<windows::MainFrm> frm;
};

bool skipHere(std::string* why) {
    if (!test::gHaveDisplay)
        *why = "no Xvfb here";
    else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        *why = "no xdotool here";
    return !why->empty();
}

TEST(RecordedMenus, EveryWayOfOpeningAndClosingAMenuIsRecordedWhole) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    const MenuCase cases[] = {
        {"its access key, Esc", {{Step::Keys, "alt+m"}, {Step::Keys, "Escape"}}},
        {"its access key, a click on the board", {{Step::Keys, "alt+s"}, {Step::ClickBoard, ""}}},
        {"its access key, a click on its title",
         {{Step::Keys, "alt+m"}, {Step::ClickTitle, "メニュー"}}},
        {"a click on its title with a key held, Esc",
         {{Step::Raw, "keydown Left"},
          {Step::ClickTitle, "メニュー"},
          {Step::Raw, "keyup Left"},
          {Step::Keys, "Escape"}}},
        {"a click on its title with a key held, a click on the board",
         {{Step::Raw, "keydown Left"},
          {Step::ClickTitle, "設定"},
          {Step::Raw, "keyup Left"},
          {Step::ClickBoard, ""}}},
        {"a click on its title with a key held, a click on the title again",
         {{Step::Raw, "keydown Left"},
          {Step::ClickTitle, "ヘルプ"},
          {Step::Raw, "keyup Left"},
          {Step::ClickTitle, "ヘルプ"}}},
        {"an item chosen with the keyboard", {{Step::Keys, "alt+s"}, {Step::Keys, "Return"}}},
        {"an item chosen with the mouse",
         {{Step::Keys, "alt+s"}, {Step::ClickItem, "WAVE音を鳴らす"}}},
        {"the level submenu, the menu beside, Esc twice",
         {{Step::Keys, "alt+s"},
          {Step::Keys, "Down Down Right"},
          {Step::Keys, "Escape"},
          {Step::Keys, "Left"},
          {Step::Keys, "Escape"}}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QString file;
        {
            PlayedRig rig(folder.path());
            ASSERT_TRUE(rig.frm->isActiveWindow()) << "the game window did not get the keyboard";
            file = rig.frm->recording().fileName();
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
            for (const MenuStep& s : c.steps) {
                QStringList args;
                switch (s.step) {
                    case Step::Keys:
                        args << QStringLiteral("key")
                             << QString::fromUtf8(s.what).split(QLatin1Char(' '));
                        break;
                    case Step::Raw:
                        args << QString::fromUtf8(s.what).split(QLatin1Char(' '));
                        break;
                    case Step::ClickTitle: {
                        QAction* t = title(*rig.frm, s.what);
                        ASSERT_NE(t, nullptr);
                        args << at(rig.frm->menuBar(), rig.frm->menuBar()->actionGeometry(t).center());
                        break;
                    }
                    case Step::ClickItem: {
                        QMenu* menu = openMenu();
                        ASSERT_NE(menu, nullptr);
                        QAction* item = nullptr;
                        for (QAction* a : menu->actions())
                            if (a->text() == QString::fromUtf8(s.what)) item = a;
                        ASSERT_NE(item, nullptr);
                        args << at(menu, menu->actionGeometry(item).center());
                        break;
                    }
                    case Step::ClickBoard:
                        // The side panel, clear of every menu's popup.
                        args << at(rig.frm, QPoint(rig.frm->width() - 40, rig.frm->height() - 60));
                        break;
                }
                if (s.step >= Step::ClickTitle) args << QStringLiteral("click") << QStringLiteral("1");
                ASSERT_TRUE(xdotool(args));
                if (s.step == Step::ClickTitle && &s != &c.steps.back()) {
                    ASSERT_TRUE(pumpUntil([] { return openMenu() != nullptr; }, kWaitMs));
                }
            }
            ASSERT_TRUE(pumpUntil([] { return openMenu() == nullptr; }, kWaitMs));
            pumpFor(200);
            // The first Down swaps live; the recording must make it swap in the replay too.
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"),
                                 QStringLiteral("Down"), QStringLiteral("Down")}));
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
            rig.frm->menuItem(windows::MenuGroup::mnu_1, 10)->trigger();  // the end item
        }
        QString out;
        EXPECT_EQ(verifyWithSim(file, &out), 0) << out.toStdString() << readText(file);
    }
}

}  // namespace
}  // namespace mirelo::replay_test
