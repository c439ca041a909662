// Recorded games with real key presses on an X server (XTEST through xdotool): arrows inside
// blasts' pauses and inside a caption, a held Down, the pause key, a level change, a start over,
// the sound switch and a name typed at the end. Every recording verifies with mirelo-sim, and the
// window replays it to the same end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include "platform/ranking_file.h"
#include "tests/dialogs/support.h"
#include "tests/mainfrm/menu_steps.h"
#include "tests/mainfrm/xvfb_support.h"
#include "tests/replay/support.h"

namespace mirelo::replay_test {

using namespace core;
namespace {

constexpr int kToolTimeoutMs = 10000;
constexpr int kFocusTimeoutMs = 5000;
constexpr int kAfterToolMs = 80;

bool xdotool(const QStringList& args) { return test::xdotool(args, kAfterToolMs); }

bool focus(QWidget& window) {
    window.activateWindow();
    window.windowHandle()->requestActivate();
    return pumpUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); },
                     kFocusTimeoutMs);
}

GameInput realKeys() {
    GameInput in;
    in.tap = [](windows::MainFrm&, const QString& key) {
        EXPECT_TRUE(xdotool({QStringLiteral("key"), key}));
    };
    in.holdDown = [](windows::MainFrm&) {
        EXPECT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("Down")}));
        pumpFor(1500);  // past the keyboard's repeat delay
        EXPECT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("Down")}));
    };
    in.afterBox = [](windows::MainFrm& frm) { EXPECT_TRUE(focus(frm)); };
    in.pauseKey = [](windows::MainFrm&) {
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("F5")}));
    };
    in.insideWait = [](windows::MainFrm&, bool caption) {
        if (caption)
            EXPECT_TRUE(
                xdotool({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Down")}));
        else
            EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Left")}));
    };
    in.typeName = [](windows::Rank& rank) {
        EXPECT_TRUE(focus(rank));
        rank.nameBox()->setFocus();
        EXPECT_TRUE(xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("Mi Rec")}));
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    };
    return in;
}

bool skipHere(std::string* why) {
    if (!test::gHaveDisplay)
        *why = "no Xvfb here";
    else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        *why = "no xdotool here";
    return !why->empty();
}

TEST(RecordedWithRealKeys, AGameRecordedVerifiesAndReplaysInTheWindowToTheSameEnd) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    testing::ScratchFolder cwd;
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    QTemporaryDir folder;

    PlayedGame played;
    {
        app::App app;
        app.setRecordFolder(folder.path());
        app.start();
        GameInput input = realKeys();
        const auto tap = input.tap;
        bool focused = false;
        input.tap = [&](windows::MainFrm& frm, const QString& key) {
            if (!focused) focused = focus(frm);
            tap(frm, key);
        };
        played = playScriptedGame(app, input, 30);
        ASSERT_TRUE(focused) << "the game window did not get the keyboard";
    }
    const std::string text = checkScriptedRecording(played, folder.path());
    for (const char* expected :
         {"\nkey 39\n", "\nkey 40\nkey 40\n", "\nrestart\n", "\nlevel 5\n", "\ntimer off\n",
          "\nsound off\n", "\nsound on\n", " key 37\n", " key 40\n", "\nname Mi Rec\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The held Down: its release is the only one between its presses and the level question.
    EXPECT_NE(text.find("\nkey 40\nrelease\ntimer off\nlevel 5\n"), std::string::npos) << text;

    {
        app::App app;
        QString shown;
        ASSERT_TRUE(watchReplay(app, played.recording,
                                [&](windows::Rank& rank) { shown = rank.nameBox()->text(); }));
        EXPECT_EQ(windowDump(app.game()), recordedFinalState(text));
        EXPECT_EQ(shown, QStringLiteral("Mi Rec"));
    }
}

// The program itself refuses a malformed recording: the message names the line and the reason,
// and once it is answered the program ends with status 2.
TEST(RecordedWithRealKeys, TheProgramRefusesAMalformedRecordingWithStatus2) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    QTemporaryDir dir;
    const QString file = writeFile(dir.path(), "bad.scn", "seed 1\ntick 2\nduring 1 key\n");
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(programPath(), {QStringLiteral("--replay"), file});
    ASSERT_TRUE(program.waitForStarted(kToolTimeoutMs));
    // The box takes the keyboard as it opens; Return answers it.
    QElapsedTimer t;
    t.start();
    while (program.state() == QProcess::Running && t.elapsed() < 20000) {
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^Mirelo$")});
        pumpFor(300);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        program.waitForFinished(1000);
    }
    ASSERT_EQ(program.state(), QProcess::NotRunning);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Mirelo.Rnk"))));
}

}  // namespace
}  // namespace mirelo::replay_test
