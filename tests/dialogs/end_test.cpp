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

namespace mirelo::shell {
namespace {

using testing::MessageBoxAnswerer;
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

// Waits (inside the loop) for a condition, then runs the next step.
void after(std::function<bool()> ready, std::function<void()> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, step] {
        if (!ready()) return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start();
}

TEST(ProgramEnd, TheLastWindowEndsTheLoopAndANameEnteredLaterIsWritten) {
    ScratchFolder folder;
    MessageBoxAnswerer answers;
    App app;
    app.setExitFunction([](int code) { ADD_FAILURE() << "ended at once with " << code; });
    QTimer::singleShot(0, [&] {
        app.start();
        app.startGame();
        ASSERT_NE(app.gameWindow(), nullptr);
        // The title window goes first: its close writes the (empty) table.
        app.titleWindow()->close();
        // The game ends as GameOver ends it: the window closes, then RankIn's name entry runs
        // at once, still inside the game's tick.
        after(
            [&] { return app.titleWindow() == nullptr; },
            [&] {
                app.game().Score = 55;
                app.game().Level = 2;
                const int row = app.game().RankInPlace();
                after(
                    [] { return qobject_cast<windows::Rank*>(QApplication::activeModalWidget()); },
                    [] {
                        auto* entry =
                            qobject_cast<windows::Rank*>(QApplication::activeModalWidget());
                        QTest::keyClick(entry->nameBox(), Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClicks(entry->nameBox(), "Late");
                        QTest::keyClick(entry->nameBox(), Qt::Key_Return);
                    });
                app.gameWindow()->close();
                app.runRankEntry(row);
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
    MessageBoxAnswerer answers;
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
    MessageBoxAnswerer answers;
    App app;
    bool viewStillOpen = false;
    QTimer::singleShot(0, [&] {
        app.start();
        app.showRankView();
        app.titleWindow()->close();
        after([&] { return app.titleWindow() == nullptr; },
              [&] {
                  QTimer::singleShot(100, [&] {
                      viewStillOpen = app.rankWindow() && app.rankWindow()->isVisible();
                      if (app.rankWindow()) app.rankWindow()->close();
                  });
              });
    });
    ASSERT_TRUE(runLoop());
    EXPECT_TRUE(viewStillOpen) << "the program ended while the view was open";
    app.finish();
}

TEST(ProgramEnd, TheVersionWindowAloneDoesNotKeepTheProgramRunning) {
    ScratchFolder folder;
    MessageBoxAnswerer answers;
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
    EXPECT_FALSE(out.contains("returned")) << "the program went on after the message";
    EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));

    first.closeWriteChannel();
    EXPECT_TRUE(first.waitForFinished(5000));
}

// The second copy: the title window comes up, the start button is pressed, the message box
// is answered, and the program must end then and there.
int runSecondCopy() {
    MessageBoxAnswerer answers(true);
    App app;
    QTimer::singleShot(0, [&] {
        app.start();
        QTest::mouseClick(app.titleWindow()->command1(windows::SplashForm::kStart), Qt::LeftButton);
        std::printf("returned from the start button\n");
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

}  // namespace
}  // namespace mirelo::shell
