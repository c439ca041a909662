// The game inside the rig's compositor (natively on Wayland, or through XWayland): a recorded game
// played with the keypad, NumLock on and off, and the arrows, its name typed in Japanese; the level
// question and a message box kept above their parent and answerable after the parent or the title
// window has been focused; and the windows' pictures saved for the rig's comparison with X11.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QKeyEvent>
#include <QMenu>
#include <utility>

#include "platform/ranking_file.h"
#include "tests/dialogs/support.h"
#include "tests/replay/support.h"
#include "tests/wayland/desktop.h"
#include "windows/mainfrm.h"

namespace mirelo::wayland_test {

using namespace core;
namespace {

using replay_test::pumpFor;
using replay_test::pumpUntil;

constexpr int kWindowTimeoutMs = 10000;

bool inCompositor() { return !qEnvironmentVariableIsEmpty("SWAYSOCK"); }
// Started by the rig under any of its desktops (sway, mutter, kwin).
bool inRig() { return !qEnvironmentVariableIsEmpty("MIRELO_RIG"); }

// The keyboard on `window`, as a player's click would put it there: asked of the compositor.
bool focusWindow(const Desktop& desktop, QWidget& window) {
    bool focused = false;
    playAlongside([&] {
        focused = desktop.waitForViews(
            [&](const QList<View>& views) {
                const View* v = viewOf(views, window.size());
                if (!v) return false;
                if (!v->focused) desktop.focus(*v);
                return v->focused;
            },
            kWindowTimeoutMs);
    });
    return focused && pumpUntil([&] { return window.isActiveWindow(); }, kWindowTimeoutMs);
}

// The game's keys as a script names them, pressed in turn as the arrows, the keypad with NumLock
// on and the keypad with NumLock off. Under XWayland the keypad goes by its key codes (xdotool's
// names would toggle NumLock around the press), NumLock toggled by its own key.
class KeyCycle {
public:
    explicit KeyCycle(const Desktop& desktop) : desktop_(desktop) {}
    // Every key the game takes, once each: the arrows, the keypad with NumLock on, the keypad
    // with NumLock off.
    // Returns what the recording shows of them.
    std::string everyWay() {
        static const char* const kCodes[3][3] = {{"37", "40", "39"},
                                                 {"100", "101", "102"},
                                                 {"100", "101", "102"}};
        std::string recorded;
        for (int kind = 0; kind < 3; ++kind)
            for (int which = 0; which < 3; ++which) {
                const int toggles = numLockPresses_;
                press(QLatin1String(kNames[0][which]), kind);
                // A NumLock press is a key the game does nothing with.
                if (numLockPresses_ != toggles) recorded += "key 0\nrelease\n";
                recorded += std::string("key ") + kCodes[kind][which] + "\nrelease\n";
            }
        return recorded;
    }
    // How often NumLock was pressed (under XWayland, where the keypad goes by its key codes).
    int numLockPresses() const { return numLockPresses_; }
    void tap(const QString& arrow) { press(arrow, turn_++ % 3); }
    void press(const QString& arrow, int kind) {
        if (desktop_.x11()) {
            const bool numLock = kind == 1;
            if (numLock != numLock_) {
                desktop_.keys({QStringLiteral("Num_Lock")});
                ++numLockPresses_;
            }
            numLock_ = numLock;
        }
        EXPECT_TRUE(desktop_.keys({name(arrow, kind)})) << arrow.toStdString();
    }
    QString name(const QString& arrow, int kind) const {
        static const char* const kCodes[3] = {"#83", "#84", "#85"};
        const int which = arrow == QLatin1String("Left") ? 0 : arrow == QLatin1String("Down") ? 1 : 2;
        if (kind == 0) return QLatin1String(kNames[0][which]);
        return QLatin1String(desktop_.x11() ? kCodes[which] : kNames[kind][which]);
    }

private:
    static constexpr const char* kNames[3][3] = {{"Left", "Down", "Right"},
                                                 {"KP_4", "KP_5", "KP_6"},
                                                 {"KP_Left", "KP_Begin", "KP_Right"}};
    const Desktop& desktop_;
    int turn_ = 0;
    bool numLock_ = false;
    int numLockPresses_ = 0;
};

TEST(Played, AGameWithTheKeypadAndArrowsRecordsAndVerifies) {
    if (!inCompositor()) GTEST_SKIP() << "runs inside the Wayland rig";
    Desktop desktop;
    if (desktop.x11()) {
        // XWayland's keymap as a player's desktop has it, NumLock off.
        ASSERT_TRUE(runPumping(QStringLiteral("setxkbmap"), {QStringLiteral("us")}, 10000));
    }
    testing::ScratchFolder cwd;
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    QTemporaryDir folder;
    KeyCycle cycle(desktop);
    const QString japanese = QStringLiteral("ミレロ");

    replay_test::PlayedGame played;
    std::string everyKey;  // what the recording shows of the first tap's keys
    {
        app::App app;
        app.setRecordFolder(folder.path());
        app.start();
        replay_test::GameInput in;
        bool focused = false;
        bool everyWay = true;
        in.tap = [&](windows::MainFrm& frm, const QString& key) {
            if (!focused) focused = focusWindow(desktop, frm);
            // Before the start over: every key, whatever it does to this first game.
            if (std::exchange(everyWay, false)) everyKey = cycle.everyWay();
            cycle.tap(key);
        };
        in.holdDown = [&](windows::MainFrm&) {
            EXPECT_TRUE(desktop.hold(desktop.x11() ? QStringLiteral("Down")
                                                   : QStringLiteral("KP_5"),
                                     1500));
        };
        in.afterBox = [&](windows::MainFrm& frm) { EXPECT_TRUE(focusWindow(desktop, frm)); };
        in.pauseKey = [&](windows::MainFrm&) { EXPECT_TRUE(desktop.keys({QStringLiteral("F5")})); };
        in.insideWait = [&](windows::MainFrm&, bool caption) {
            if (caption) {
                cycle.tap(QStringLiteral("Right"));
                cycle.tap(QStringLiteral("Down"));
            } else {
                cycle.tap(QStringLiteral("Left"));
            }
        };
        in.typeName = [&](windows::Rank& rank) {
            // The entry window gets the keyboard as it opens, with no click of the player's.
            QList<View> seen;
            bool given = false;
            playAlongside([&] {
                given = desktop.waitForViews(
                    [&](const QList<View>& views) {
                        seen = views;
                        const View* v = viewOf(views, rank.size());
                        return v && v->focused;
                    },
                    kWindowTimeoutMs);
            });
            std::string list;
            for (const View& w : seen)
                list += "\n  " + w.title.toStdString() + (w.focused ? " focused" : "");
            EXPECT_TRUE(given) << "the entry window did not get the keyboard" << list;
            EXPECT_TRUE(pumpUntil([&] { return rank.isActiveWindow(); }, kWindowTimeoutMs));
            rank.nameBox()->setFocus();
            rank.nameBox()->selectAll();
            EXPECT_TRUE(desktop.keys({QStringLiteral("BackSpace")}));
            // One character at a time, each waited for in the box: xdotool's typing through a
            // remapped key drops characters when the machine is busy.
            for (qsizetype i = 0; i < japanese.size(); ++i) {
                const QString typed = japanese.left(i + 1);
                for (int attempt = 0; attempt < 3 && rank.nameBox()->text() != typed; ++attempt) {
                    if (rank.nameBox()->text() != japanese.left(i)) break;
                    EXPECT_TRUE(desktop.type(japanese.mid(i, 1)));
                    pumpUntil([&] { return rank.nameBox()->text() == typed; }, 2000);
                }
            }
            EXPECT_EQ(rank.nameBox()->text(), japanese);
            EXPECT_TRUE(desktop.keys({QStringLiteral("Return")}));
        };
        played = replay_test::playScriptedGame(app, in, 30);
        ASSERT_TRUE(focused) << "the game window did not get the keyboard";
        // The entry has closed: the title window is the program's window in front again, with
        // the keyboard.
        QWidget& title = *app.titleWindow();
        bool titleFocused = false;
        playAlongside([&] {
            titleFocused = desktop.waitForViews(
                [&](const QList<View>& views) {
                    const View* v = viewOf(views, title.size());
                    return v && v->focused;
                },
                kWindowTimeoutMs);
        });
        EXPECT_TRUE(titleFocused) << "the title window did not get the keyboard back";
        EXPECT_TRUE(pumpUntil([&] { return title.isActiveWindow(); }, kWindowTimeoutMs));
    }
    const std::string text = replay_test::checkScriptedRecording(played, folder.path());
    // Arrows and keypad alike, whichever way NumLock stood: the nine keys pressed in turn.
    EXPECT_NE(text.find("tick 3\n" + everyKey), std::string::npos) << everyKey << "\n" << text;
    for (const char* expected : {"\nlevel 5\n", "\ntimer off\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // No key the game acts on reached it as one it does not know: the only keys it does nothing
    // with are the NumLock presses.
    int unknown = 0;
    for (size_t at = text.find("key 0\n"); at != std::string::npos; at = text.find("key 0\n", at + 1))
        ++unknown;
    EXPECT_EQ(unknown, cycle.numLockPresses()) << text;
    EXPECT_NE(text.find("\nname " + japanese.toStdString() + "\n"), std::string::npos) << text;
}

// Counts the key presses that reach the program: a key sent is waited for until it has come.
class KeysSeen : public QObject {
public:
    KeysSeen() { qApp->installEventFilter(this); }
    ~KeysSeen() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each press reaches its window first, then its widgets: counted once, at the window.
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            ++count_;
            const auto* key = static_cast<QKeyEvent*>(event);
            log_ += QStringLiteral(" %1/%2").arg(key->key(), 0, 16).arg(key->modifiers().toInt(), 0, 16);
        }
        return false;
    }

public:
    // The keys seen, "key/modifiers" in hex (Qt's codes), for a failure's message.
    std::string log() const { return log_.toStdString(); }

private:
    QString log_;

private:
    int count_ = 0;
};

// Presses `key` until the program gets a key: a compositor's new virtual keyboard (mutter's) may
// lose the first one. A Shift does nothing in the game.
bool keyboardLive(const Desktop& desktop, const KeysSeen& seen) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int before = seen.count();
        if (!desktop.keys({QStringLiteral("Shift_L")})) return false;
        if (pumpUntil([&] { return seen.count() > before; }, 3000)) return true;
    }
    return false;
}

// Under XWayland the rig looks at the X server's side at these points while the program waits
// (the program would otherwise be on before the rig had looked).
void checkpoint(const char* name) {
    if (qEnvironmentVariableIsEmpty("MIRELO_RIG_CHECKPOINTS")) return;
    std::printf("checkpoint %s\n", name);
    std::fflush(stdout);
    char answer[16];
    ASSERT_TRUE(std::fgets(answer, sizeof answer, stdin)) << "the rig did not answer";
}

// Presses `key` until `done` holds: a key to a menu that has just opened can reach the window
// below it, before the desktop has given the menu the keyboard.
bool pressUntil(const Desktop& desktop, const QString& key, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!desktop.keys({key})) return false;
        if (pumpUntil(done, 3000)) return true;
    }
    return false;
}

// A short game under any of the rig's desktops (sway, mutter, kwin; natively or through
// XWayland), all by real keys: the level question asked through the menus, over the game window
// with the keyboard, answered by Enter, the keyboard back in the game window; a few moves; the
// game left to fill its columns at level 9 (the test runs the ticks, from a seed that ends soon);
// the name entry given the keyboard as it opens, a name typed into it, and the score in the
// ranking file. The rig checks the compositor's side from outside (the program's protocol trace,
// or the X server's properties): the box's parent and who has the keyboard.
TEST(AnyDesktop, AShortGameByKeysToItsNameEntryWithTheLevelQuestionOverTheGameWindow) {
    if (!inRig()) GTEST_SKIP() << "runs inside the Wayland rig";
    Desktop desktop;
    if (desktop.x11()) {
        ASSERT_TRUE(runPumping(QStringLiteral("setxkbmap"), {QStringLiteral("us")}, 10000));
    }
    testing::ScratchFolder cwd;
    const QString rankingFile = cwd.file(QStringLiteral("Mirelo.Rnk"));
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, rankingFile), 0);
    QTemporaryDir folder;
    KeysSeen seen;
    const QString name = QStringLiteral("kde");
    int32_t score = -1;
    {
        app::App app;
        app.setRecordFolder(folder.path());
        app.start();
        QPointer<windows::MainFrm> frm = replay_test::startHeldGame(app);
        ASSERT_TRUE(frm);
        frm->seedRandom(42);  // ends after about 2,700 ticks at level 9
        frm->setWaitMilliseconds(1);
        ASSERT_TRUE(pumpUntil([&] { return frm && frm->isActiveWindow(); }, kWindowTimeoutMs))
            << "the game window did not get the keyboard";
        ASSERT_TRUE(keyboardLive(desktop, seen)) << "no key reached the game";

        // The settings menu by its letter, its third item, the submenu's ninth level. Natively a
        // menu gets the keyboard once the desktop has given it (after Qt shows it): the first key
        // to each menu is pressed until the menu is seen to take it, the rest waited for. Natively
        // on mutter a key meant for the submenu can still reach the menu under it, which closes
        // the submenu: the walk then starts again from the menu bar, at most three times.
        const QAction* const level9 = frm ? frm->menuItem(windows::MenuGroup::mnu_4, 9) : nullptr;
        ASSERT_TRUE(level9);
        const auto walkToLevel9 = [&]() -> QString {
            QPointer<QMenu> menu;
            if (!pressUntil(desktop, QStringLiteral("alt+s"), [&] {
                    return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
                }))
                return QStringLiteral("no settings menu; keys seen:") + QString::fromStdString(seen.log());
            const QAction* first = menu->activeAction();
            if (!pressUntil(desktop, QStringLiteral("Down"),
                            [&] { return menu && menu->activeAction() != first; }))
                return QStringLiteral("the settings menu took no key");
            if (!desktop.keys({QStringLiteral("Down")}) ||
                !pumpUntil([&] { return menu && menu->activeAction() && menu->activeAction()->menu(); },
                           kWindowTimeoutMs))
                return QStringLiteral("the level item was not reached");
            const QPointer<QMenu> levels = menu->activeAction()->menu();
            if (!desktop.keys({QStringLiteral("Right")}) ||
                !pumpUntil([&] { return QApplication::activePopupWidget() == levels; }, kWindowTimeoutMs))
                return QStringLiteral("no level menu");
            // One key at a time, each once the one before it has moved the highlight: a late key
            // on top of a batch would go past 9 (the menu wraps round to 1).
            for (int presses = 0; presses < 18 && levels && levels->activeAction() != level9;
                 ++presses) {
                const QAction* before = levels->activeAction();
                if (!pressUntil(desktop, QStringLiteral("Down"), [&] {
                        return levels && QApplication::activePopupWidget() == levels &&
                               levels->activeAction() != before;
                    }))
                    return QStringLiteral("the level menu took no key");
            }
            if (!levels || levels->activeAction() != level9) return QStringLiteral("level 9 was not reached");
            return {};
        };
        QString walked;
        for (int walk = 0; walk < 3; ++walk) {
            if ((walked = walkToLevel9()).isEmpty()) break;
            // Out of every menu before the next walk.
            for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i) {
                ASSERT_TRUE(desktop.keys({QStringLiteral("Escape")}));
                pumpUntil([] { return !QApplication::activePopupWidget(); }, 1000);
            }
            ASSERT_FALSE(QApplication::activePopupWidget()) << "a menu stayed open";
        }
        ASSERT_TRUE(walked.isEmpty()) << walked.toStdString();
        ASSERT_TRUE(desktop.keys({QStringLiteral("Return")}));
        QPointer<QWidget> box;
        ASSERT_TRUE(pumpUntil(
            [&] {
                box = QApplication::activeModalWidget();
                return box && box->isActiveWindow();
            },
            kWindowTimeoutMs))
            << "no level question with the keyboard";
        ASSERT_TRUE(box->windowHandle());
        EXPECT_EQ(box->windowHandle()->transientParent(), frm->windowHandle());
        checkpoint("question");
        ASSERT_TRUE(desktop.keys({QStringLiteral("Return")}));
        EXPECT_TRUE(pumpUntil([&] { return !box && frm && frm->isActiveWindow(); },
                              kWindowTimeoutMs))
            << "Enter did not answer the question, or the game window did not get the keyboard back";
        ASSERT_TRUE(frm);
        checkpoint("answered");
        EXPECT_EQ(app.game().Level, 9);

        // A few moves while the first flasks fall (a swap moves nothing yet), each waited for.
        for (const char* key : {"Left", "Left", "Down", "Right"}) {
            const int before = seen.count();
            ASSERT_TRUE(desktop.keys({QLatin1String(key)}));
            EXPECT_TRUE(pumpUntil([&] { return seen.count() > before; }, kWindowTimeoutMs)) << key;
            replay_test::ticks(app, 1);
        }
        while (frm && !frm->unloaded()) replay_test::ticks(app, 1);
        score = app.game().Score;

        windows::Rank* rank = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                rank = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* r = qobject_cast<windows::Rank*>(w); r && r->isVisible()) rank = r;
                return rank && rank->isActiveWindow();
            },
            kWindowTimeoutMs))
            << "the name entry did not open with the keyboard";
        checkpoint("entry");
        const QPointer<windows::Rank> entry(rank);
        // The box opens with its text selected: typing replaces it. One letter at a time, each
        // waited for in the box.
        for (qsizetype i = 0; i < name.size(); ++i) {
            ASSERT_TRUE(desktop.type(name.mid(i, 1)));
            EXPECT_TRUE(pumpUntil([&] { return entry && entry->nameBox()->text() == name.left(i + 1); },
                                  kWindowTimeoutMs))
                << (entry ? entry->nameBox()->text().toStdString() : "the entry closed");
        }
        ASSERT_TRUE(desktop.keys({QStringLiteral("Return")}));
        EXPECT_TRUE(pumpUntil([&] { return !entry; }, kWindowTimeoutMs)) << "Enter did not close the entry";
        EXPECT_EQ(app.game().ranking[0].Name, name.toStdString());
    }
    Ranking stored{};
    ASSERT_EQ(platform::loadRankingFile(stored, rankingFile), 0);
    EXPECT_EQ(stored[0].Name, name.toStdString());
    EXPECT_EQ(stored[0].Score, score);
    EXPECT_EQ(stored[0].Level, 9);
    EXPECT_GT(score, 0);
    const QStringList recordings = replay_test::recordingsIn(folder.path());
    ASSERT_EQ(recordings.size(), 1);
    const std::string text = replay_test::readText(recordings[0]);
    // After the level change, the moves as the game got them: Left twice, Down, Right.
    const size_t level = text.find("\nlevel 9\n");
    ASSERT_NE(level, std::string::npos) << text;
    std::string keys;
    for (size_t at = text.find("\nkey ", level); at != std::string::npos; at = text.find("\nkey ", at + 1))
        keys += text.substr(at + 5, text.find('\n', at + 1) - at - 5) + " ";
    EXPECT_EQ(keys, "37 37 40 39 ") << text;
    EXPECT_NE(text.find("\nname " + name.toStdString() + "\n"), std::string::npos);
    QString verified;
    EXPECT_EQ(replay_test::verifyWithSim(recordings[0], &verified), 0) << verified.toStdString();
}

// Opens a modal window of the game window by keys, then focuses the game window and the title
// window in turn, as a player's click would: each time the modal window must get the keyboard
// back and stand above the window that was focused. Then `answer` answers it.
void keepsAboveAndAnswers(const QStringList& opening, const QStringList& answer,
                          const std::function<void(app::App&)>& check) {
    Desktop desktop;
    if (desktop.x11()) {
        ASSERT_TRUE(runPumping(QStringLiteral("setxkbmap"), {QStringLiteral("us")}, 10000));
    }
    testing::ScratchFolder cwd;
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    app::App app;
    app.start();
    QPointer<windows::MainFrm> frm = replay_test::startHeldGame(app);
    ASSERT_TRUE(frm);
    ASSERT_TRUE(focusWindow(desktop, *frm));
    QSize gameSize = frm->size(), titleSize = app.titleWindow()->size(), modalSize;
    playAlongside([&] {
        ASSERT_TRUE(desktop.keys(opening));
        const View* modal = nullptr;
        QList<View> now;
        ASSERT_TRUE(desktop.waitForViews(
            [&](const QList<View>& views) {
                onGui([&] {
                    if (QWidget* w = QApplication::activeModalWidget()) modalSize = w->size();
                });
                now = views;
                modal = modalSize.isEmpty() ? nullptr : viewOf(now, modalSize);
                return modal && modal->focused;
            },
            kWindowTimeoutMs))
            << "no modal window with the keyboard";
        const qint64 modalId = modal->id;
        for (const QSize& other : {gameSize, titleSize}) {
            const View* v = viewOf(now, other);
            ASSERT_TRUE(v);
            const qint64 otherId = v->id;
            EXPECT_TRUE(desktop.focus(*v));
            const bool back = desktop.waitForViews(
                [&](const QList<View>& views) {
                    now = views;
                    const View *m = nullptr, *o = nullptr;
                    for (const View& w : views) {
                        if (w.id == modalId) m = &w;
                        if (w.id == otherId) o = &w;
                    }
                    // The rig's desktop raises the window it gives the keyboard to, as
                    // desktops do: the box is on top again if it asked for the keyboard back.
                    return m && o && m->focused && m->stacking > o->stacking;
                },
                kWindowTimeoutMs);
            std::string seen;
            for (const View& w : now)
                seen += "\n  " + std::to_string(w.id) + " " + w.title.toStdString() + " " +
                        std::to_string(w.content.width()) + "x" +
                        std::to_string(w.content.height()) + (w.focused ? " focused" : "") +
                        " stacking " + std::to_string(w.stacking);
            EXPECT_TRUE(back) << "the modal window " << modalId
                              << " did not get the keyboard and the top place back from the window of size " << other.width() << "x"
                              << other.height() << seen;
        }
        ASSERT_TRUE(desktop.keys(answer));
        EXPECT_TRUE(desktop.waitForViews(
            [&](const QList<View>& views) {
                for (const View& w : views)
                    if (w.id == modalId) return false;
                return true;
            },
            kWindowTimeoutMs))
            << "the answer did not close it";
    });
    pumpUntil([] { return !QApplication::activeModalWidget(); }, kWindowTimeoutMs);
    check(app);
}

TEST(Modal, TheLevelQuestionStaysAboveItsParentAndAnswers) {
    if (!inCompositor()) GTEST_SKIP() << "runs inside the Wayland rig";
    // The settings menu by its letter, its third item, the submenu's fifth level.
    keepsAboveAndAnswers({QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Down"),
                          QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Down"),
                          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")},
                         {QStringLiteral("Return")},
                         [](app::App& app) { EXPECT_EQ(app.game().Level, 5); });
}

TEST(Modal, AMessageBoxStaysAboveItsParentAndAnswers) {
    if (!inCompositor()) GTEST_SKIP() << "runs inside the Wayland rig";
    // The background item with no picture beside the program: the message tells where to put it;
    // Esc answers it.
    keepsAboveAndAnswers(
        {QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Return")},
        {QStringLiteral("Escape")}, [](app::App& app) {
            ASSERT_TRUE(app.gameWindow());
            EXPECT_TRUE(app.gameWindow()->menuItem(windows::MenuGroup::mnu_2, 1)->isChecked());
        });
}

// The client area of `window` as the display shows it.
QImage shotOf(const Desktop* desktop, QWidget& window, const QRect& area) {
    if (desktop) {
        QImage whole;
        playAlongside([&] {
            desktop->waitForViews(
                [&](const QList<View>& views) { return viewOf(views, window.size()) != nullptr; },
                kWindowTimeoutMs);
            // viewOf points into the list: keep it alive while the view is used.
            const QList<View> views = desktop->views();
            const View* v = viewOf(views, window.size());
            if (v) whole = desktop->grab(v->content);
        });
        const int s = desktop->scale();
        return whole.copy(QRect(area.topLeft() * s, area.size() * s));
    }
    return window.screen()
        ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage();
}

// Saves the title window and the game window as shown, into MIRELO_SHOTS_DIR: the rig compares
// what Wayland and X11 show.
TEST(Shots, TheTitleAndGameWindowsAsShown) {
    const QString dir = qEnvironmentVariable("MIRELO_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "run by the Wayland rig";
    std::unique_ptr<Desktop> desktop;
    if (inCompositor()) desktop = std::make_unique<Desktop>();
    testing::ScratchFolder cwd;
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    {
        app::App app;
        app.start();
        QWidget& title = *app.titleWindow();
        ASSERT_TRUE(pumpUntil([&] { return title.windowHandle()->isExposed(); }, kWindowTimeoutMs));
        pumpFor(150);
        const QImage shot = shotOf(desktop.get(), title, title.rect());
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.convertToFormat(QImage::Format_RGB32).save(dir + "/title.png"));
    }
    test::Rig rig;
    rig.frm->show();
    ASSERT_TRUE(pumpUntil([&] { return rig.frm->windowHandle()->isExposed(); }, kWindowTimeoutMs));
    rig.frm->flushScreen();
    pumpFor(150);
    const QRect view(rig.frm->view()->mapTo(rig.frm, QPoint(0, 0)), rig.frm->view()->size());
    const QImage shot = shotOf(desktop.get(), *rig.frm, view);
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.convertToFormat(QImage::Format_RGB32).save(dir + "/game.png"));
}

}  // namespace
}  // namespace mirelo::wayland_test
