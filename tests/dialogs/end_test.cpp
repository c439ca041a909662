// The program's end inside a running event loop: the last window, and a second copy.
// Each test runs the application's event loop itself, so these live apart from the others.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/app.h"
#include "platform/ranking_file.h"
#include "platform/single_instance.h"
#include "windows/window_routines.h"
#include "support.h"
#include "tests/support/qt_offscreen_main.h"
#include "windows/mainfrm.h"
#include "windows/rank.h"
#include "windows/splashform.h"

namespace mirelo::app {

using namespace core;
using namespace platform;
namespace {

using testing::BoxAnswerer;
using testing::ScratchFolder;

constexpr int kLoopTimeoutMs = 20000;

// Runs the application's event loop until App ends it; fails instead of hanging.
bool runLoop() {
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(kLoopTimeoutMs);
    QApplication::exec();
    return !timedOut;
}

TEST(ProgramEnd, TheLastWindowEndsTheLoopAndANameEnteredLaterIsWritten) {
    ScratchFolder folder;
    BoxAnswerer answers;
    App app;
    app.setExitFunction([](int code) { ADD_FAILURE() << "ended at once with " << code; });
    QTimer::singleShot(0, [&] {
        app.start();
        app.startGame();
        ASSERT_NE(app.gameWindow(), nullptr);
        // The title window goes first: its close writes the (empty) table.
        app.titleWindow()->close();
        // Once it has gone, the game ends as GameOver ends it: the window closes, then RankIn's
        // name entry opens at once, inside the same event.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(app.titleWindow(), nullptr);
            app.game().Score = 55;
            app.game().Level = 2;
            const int row = app.game().RankInPlace();
            app.gameWindow()->close();
            app.openRankEntry(row, {});
            // The player types once the entry is on the screen.
            QTimer::singleShot(0, [&] {
                auto* entry = qobject_cast<windows::Rank*>(QApplication::activeModalWidget());
                ASSERT_NE(entry, nullptr);
                QTest::keyClick(entry->nameBox(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(entry->nameBox(), "Late");
                QTest::keyClick(entry->nameBox(), Qt::Key_Return);
            });
        });
    });
    ASSERT_TRUE(runLoop()) << "the loop did not end with the last window";
    app.finish();
    Ranking back{};
    ASSERT_EQ(loadRankingFile(back, folder.file("Mirelo.Rnk")), 0);
    EXPECT_EQ(back[0].Name, "Late");
    EXPECT_EQ(back[0].Score, 55);
    EXPECT_EQ(answers.texts().size(), 1);  // only the missing file at the start
}

TEST(ProgramEnd, EndButtonAsTheLastWindowWritesOnceAndFailsOnce) {
    ScratchFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("Mirelo.Rnk"));
    BoxAnswerer answers;
    App app;
    QTimer::singleShot(0, [&] {
        app.start();
        QTest::mouseClick(app.titleWindow()->command1(windows::SplashForm::kEnd), Qt::LeftButton);
    });
    ASSERT_TRUE(runLoop());
    app.finish();
    EXPECT_EQ(answers.texts().size(), 2) << answers.texts().join(" | ").toStdString();
}

TEST(ProgramEnd, AHiScoreViewLeftOpenIsTheLastWindow) {
    ScratchFolder folder;
    BoxAnswerer answers;
    App app;
    bool viewStillOpen = false;
    QTimer::singleShot(0, [&] {
        app.start();
        app.showRankView();
        app.titleWindow()->close();
        QTimer::singleShot(100, [&] {
            EXPECT_EQ(app.titleWindow(), nullptr);
            viewStillOpen = app.rankWindow() && app.rankWindow()->isVisible();
            if (app.rankWindow()) app.rankWindow()->close();
        });
    });
    ASSERT_TRUE(runLoop());
    EXPECT_TRUE(viewStillOpen) << "the program ended while the view was open";
    app.finish();
}

TEST(ProgramEnd, TheVersionWindowAloneDoesNotKeepTheProgramRunning) {
    ScratchFolder folder;
    BoxAnswerer answers;
    App app;
    QTimer::singleShot(0, [&] {
        app.start();
        app.showVersion();
        app.titleWindow()->close();
    });
    ASSERT_TRUE(runLoop());
    app.finish();
    EXPECT_TRUE(QFile::exists(folder.file("Mirelo.Rnk")));
}

// Both copies run as child processes with a lock folder of their own; the second one is the
// whole program as it starts, so its end is the real one.
TEST(ProgramEnd, ASecondCopyEndsAtOnceWritingNothing) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QCoreApplication::applicationFilePath(), {"--hold-lock"});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(first.waitForReadyRead(5000));
    ASSERT_EQ(first.readLine().trimmed(), "holding");

    ScratchFolder folder;
    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(folder.path());
    second.start(QCoreApplication::applicationFilePath(), {"--second-copy"});
    ASSERT_TRUE(second.waitForFinished(20000));
    const QString out = QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("message: ２つ同時には起動できません。")))
        << out.toStdString();
    EXPECT_FALSE(out.contains("still running")) << "the program went on after the message";
    EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));

    first.closeWriteChannel();
    EXPECT_TRUE(first.waitForFinished(5000));
}

// The ends that skip the normal return from main() (the game menu's end item ends the process
// at once, a signal ends it as the signal would) take the single-copy lock file with them, as
// the normal end does: a copy run as a child process, with a runtime folder of its own, starts
// a game, so that it holds the lock, and ends that way.
TEST(ProgramEnd, TheEndsAtOnceLeaveNoLockFile) {
    struct Case {
        const char* how;
        QProcess::ExitStatus status;
        int code;
    };
    for (const Case& c : {Case{"end-item", QProcess::NormalExit, 0},
                          Case{"signal", QProcess::CrashExit, SIGTERM}}) {
        SCOPED_TRACE(c.how);
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        ScratchFolder folder;
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.setWorkingDirectory(folder.path());
        copy.start(QCoreApplication::applicationFilePath(), {"--end-at-once", c.how});
        ASSERT_TRUE(copy.waitForFinished(20000));
        const QString out = QString::fromUtf8(copy.readAllStandardOutput());
        EXPECT_TRUE(out.contains("holding the lock")) << out.toStdString();
        EXPECT_FALSE(out.contains("returned")) << out.toStdString();
        EXPECT_EQ(copy.exitStatus(), c.status);
        EXPECT_EQ(copy.exitCode(), c.code);
        EXPECT_FALSE(QFile::exists(runtime.filePath("mirelo.lock")));
    }
}

// The copy above: the title window, the start button, then the end item or SIGTERM's end.
int endAtOnce(int argc, char** argv) {
    const bool byItem = argc > 2 && std::string(argv[2]) == "end-item";
    BoxAnswerer answers(QMessageBox::Ok, true);  // the missing ranking's message at the start
    App app;
    QTimer::singleShot(0, [&] {
        app.start();
        QTest::mouseClick(app.titleWindow()->command1(windows::SplashForm::kStart), Qt::LeftButton);
        // The start button opens the game window, which takes the lock, within its click.
        QTimer::singleShot(0, [&, byItem] {
            if (!app.gameWindow()) std::printf("no game window\n");
            std::printf("%s\n", holdsInstanceLock() ? "holding the lock" : "no lock");
            std::fflush(stdout);
            if (byItem)
                app.gameWindow()->menuItem(windows::MenuGroup::mnu_1, 10)->trigger();
            else
                app.endOnSignal(SIGTERM);
            std::printf("returned\n");
            QCoreApplication::exit(3);
        });
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(4); });
    const int code = QApplication::exec();
    app.finish();
    return code;
}

// The second copy: the title window comes up, the start button is pressed, the message box
// is answered, and the program must end then and there, ending neither before the answer nor
// writing anything.
int runSecondCopy() {
    BoxAnswerer answers(QMessageBox::Ok, true);
    App app;
    QTimer::singleShot(0, [&] {
        app.start();
        QTest::mouseClick(app.titleWindow()->command1(windows::SplashForm::kStart), Qt::LeftButton);
    });
    QTimer::singleShot(10000, [] {
        std::printf("returned: still running\n");
        QCoreApplication::exit(3);
    });
    const int code = QApplication::exec();
    app.finish();
    return code;
}

// The first copy: holds the lock until its input closes.
int holdLock(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    takeInstanceLockAtStart();
    std::printf("%s\n", holdsInstanceLock() ? "holding" : "not holding");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

int secondCopy(int /*argc*/, char** /*argv*/) {
    takeInstanceLockAtStart();
    return runSecondCopy();
}

const testing::ChildMode kHoldLock("--hold-lock", holdLock, false);
const testing::ChildMode kSecondCopy("--second-copy", secondCopy, true);
const testing::ChildMode kEndAtOnce("--end-at-once", endAtOnce, true);

}  // namespace
}  // namespace mirelo::app
