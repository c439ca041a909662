// Measures the game window as a player meets it: time to the first painted window and resident
// memory (bench/mainfrm_bare is the bare Qt window beside it), and CPU use while playing at
// level 9, paused, and inside a tick's pause. With --keys it shows a game and says where the
// monkey's row is, for bench/xprobe to press keys at; with --frames it plays at level 9 and
// prints its window, then the time of each repaint of the board, for bench/xprobe to match
// with the damage the server saw. Run it under an X server; bench/run-all does.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "bench/probe_support.h"
#include "core/game.h"
#include "platform/desktop.h"
#include "windows/services.h"
#include "windows/mainfrm.h"
#include "windows/window_routines.h"

namespace {

class Shell : public mirelo::windows::ShellServices {
public:
    std::function<void()> closed;
    void showRankView() override {}
    void openRankEntry(int, std::function<void()>) override {}
    void showVersion() override {}
    void openHelp() override {}
    void endProgram() override {}
    void gameWindowClosed() override {
        if (closed) closed();
    }
};

// Prints the time of each paint of the watched widget: the repaint leaves for the server as
// the paint returns.
class PaintClock : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            std::printf("paint %lld\n", static_cast<long long>(us.count()));
            std::fflush(stdout);
        }
        return false;
    }
};

// Where the monkey stands in the game window, in twips: its row's top and height.
constexpr int kMonkeyTop = 5640;
constexpr int kMonkeyHeight = 735;

}  // namespace

int main(int argc, char** argv) {
    // Static, so that it goes after everything the program keeps there (its lock file).
    static probe::PrivateRuntime runtime;
    mirelo::platform::beforeApplication();  // as the game does
    QApplication app(argc, argv);
    mirelo::platform::afterApplication();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("--first-window");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    probe::FirstPaint watch;

    mirelo::core::Game game;
    Shell shell;
    mirelo::windows::MainFrm* frm = nullptr;
    std::function<void()> open = [&] {
        frm = new mirelo::windows::MainFrm(game, shell);
        if (!frm->load()) std::exit(2);
        frm->show();
    };
    if (mode == "--keys") {
        frm = new mirelo::windows::MainFrm(game, shell);
        QWidget* view = frm->view();
        probe::AfterFirstPaint painted([&] {
            // The monkey's band in the window's own pixels, across the whole width.
            const double ratio = frm->devicePixelRatioF();
            const QPoint top = view->mapTo(frm, QPoint(0, kMonkeyTop / 15));
            const QPoint bottom = view->mapTo(frm, QPoint(0, (kMonkeyTop + kMonkeyHeight) / 15));
            std::printf("window %llu row %d %d\n", static_cast<unsigned long long>(frm->winId()),
                        static_cast<int>(top.y() * ratio), static_cast<int>(bottom.y() * ratio));
            std::fflush(stdout);
        });
        view->installEventFilter(&painted);
        if (!frm->load()) return 2;
        game.setTimerEnabled(true);
        frm->show();
        return app.exec();
    }
    if (mode == "--first-window") {
        frm = new mirelo::windows::MainFrm(game, shell);
        frm->view()->installEventFilter(&watch);
        if (!frm->load()) return 2;
        game.setTimerEnabled(true);
        frm->show();
        return app.exec();
    }

    // The CPU modes: a game at level 9 with a player pressing keys, or held still.
    const bool printFrames = mode == "--frames";
    PaintClock paintClock;
    if (printFrames) {
        open = [&, first = true]() mutable {
            frm = new mirelo::windows::MainFrm(game, shell);
            frm->view()->installEventFilter(&paintClock);
            if (!frm->load()) std::exit(2);
            frm->show();
            if (std::exchange(first, false)) {
                std::printf("window %llu\n", static_cast<unsigned long long>(frm->winId()));
                std::fflush(stdout);
            }
        };
    }
    int games = 1;
    shell.closed = [&] {
        ++games;
        QTimer::singleShot(0, [&] {
            open();
            game.chooseLevel(9);
        });
    };
    open();
    game.chooseLevel(9);
    QTimer player;
    if (mode == "--play-level9" || printFrames) {
        int n = 0;
        QObject::connect(&player, &QTimer::timeout, [&] {
            static const int keys[] = {Qt::Key_Right, Qt::Key_Down, Qt::Key_Right,
                                       Qt::Key_Left,  Qt::Key_Down, Qt::Key_Left};
            const int key = keys[n++ % 6];
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            if (frm && !frm->unloaded()) {
                QApplication::sendEvent(frm, &press);
                QApplication::sendEvent(frm, &release);
            }
        });
        player.start(250);
    } else if (mode == "--paused") {
        frm->mnu_1_Click(1);
    } else if (mode == "--in-wait") {
        // A gold coin makes the next tick pause; the pause is made to last the whole run.
        game.clearBoard();
        game.placeTile(9, 3, mirelo::core::kGoldCoin, false);
        frm->setWaitMilliseconds(seconds * 1000 + 1000);
    }
    static const double cpu0 = probe::cpuSeconds();
    static const auto wall0 = std::chrono::steady_clock::now();
    QTimer::singleShot(seconds * 1000, [&] {
        const double cpu = probe::cpuSeconds() - cpu0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        std::printf("cpu_percent %.2f over %.1f s, games %d, ticks %lld\n", 100.0 * cpu / wall,
                    wall, games, static_cast<long long>(game.ticksRun()));
        std::fflush(stdout);
        std::exit(0);
    });
    return app.exec();
}
