// Recordings and replays in the game window with synthesized input (offscreen): a whole scripted
// game recorded and verified, a closed window's recording, a folder that cannot be written, every
// scenario fixture replayed in the window to the simulator's end, a malformed file refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <sstream>

#include "platform/ranking_file.h"
#include "scenario/simulator.h"
#include "tests/dialogs/support.h"
#include "tests/mainfrm/support.h"
#include "tests/replay/support.h"
#include "windows/mainfrm_replay.h"

namespace mirelo::replay_test {

using namespace core;
namespace {

using testing::BoxAnswerer;
using testing::ScratchFolder;

void send(windows::MainFrm& frm, QEvent::Type type, int key, quint64 timestamp = 0) {
    QKeyEvent e(type, key, Qt::NoModifier);
    e.setTimestamp(timestamp);
    QApplication::sendEvent(&frm, &e);
}

int qtKey(const QString& name) {
    if (name == QLatin1String("Left")) return Qt::Key_Left;
    if (name == QLatin1String("Right")) return Qt::Key_Right;
    return Qt::Key_Down;
}

// Synthesized events. Releases carry a timestamp now and then, so that the window's wait for an
// auto-repeat's press runs too.
GameInput synthesized() {
    GameInput in;
    in.tap = [](windows::MainFrm& frm, const QString& key) {
        send(frm, QEvent::KeyPress, qtKey(key), 100);
        send(frm, QEvent::KeyRelease, qtKey(key), 150);
        pumpFor(60);  // the held release goes through
    };
    in.holdDown = [](windows::MainFrm& frm) {
        send(frm, QEvent::KeyPress, Qt::Key_Down, 200);
        for (quint64 t = 300; t < 800; t += 100) {  // the keyboard's repeat pairs
            send(frm, QEvent::KeyRelease, Qt::Key_Down, t);
            send(frm, QEvent::KeyPress, Qt::Key_Down, t);
        }
        send(frm, QEvent::KeyRelease, Qt::Key_Down, 0);
    };
    in.pauseKey = [](windows::MainFrm& frm) {
        frm.menuItem(windows::MenuGroup::mnu_1, 1)->trigger();
    };
    in.insideWait = [](windows::MainFrm& frm, bool caption) {
        send(frm, QEvent::KeyPress, caption ? Qt::Key_Right : Qt::Key_Left);
        send(frm, QEvent::KeyRelease, caption ? Qt::Key_Right : Qt::Key_Left);
        send(frm, QEvent::KeyPress, Qt::Key_Down);  // refused inside a pause
        if (caption) frm.menuItem(windows::MenuGroup::mnu_2, 0)->trigger();  // sound off inside
    };
    in.typeName = [](windows::Rank& rank) {
        rank.nameBox()->setText(QString::fromUtf8("ミレロ Mi"));
        rank.closeButton()->click();
    };
    return in;
}

struct Recorded : ::testing::Test {
    // An empty ranking in the working folder, as the program leaves it after a first run.
    void SetUp() override {
        ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    }
    ScratchFolder cwd;
    QTemporaryDir folder;
};

TEST_F(Recorded, AWholeScriptedGameIsRecordedAndVerifies) {
    app::App app;
    app.setRecordFolder(folder.path());
    app.start();
    const PlayedGame played = playScriptedGame(app, synthesized(), 2);
    const std::string text = checkScriptedRecording(played, folder.path());
    for (const char* expected :
         {"# Mirelo 1.0 recording\n# started ", "\nseed 127\n", "\nrank 4 0 0\nnew\n",
          "\nrestart\n", "\nlevel 5\n", "\ntimer off\n", "\ntimer on\n", "\nsound off\n",
          "\nsound on\n", "\nkey 39\nrelease\n", " key 37\n", " release\n", " key 40\n",
          " sound off\n", "\nname ミレロ Mi\n", "\n# final state\n# unloaded\n# rank 0 "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The held Down: its repeats reach the game as presses, the one release after them.
    EXPECT_NE(text.find("\nkey 40\nkey 40\n"), std::string::npos);
    EXPECT_NE(text.find("\nkey 40\nrelease\ntimer off\nlevel 5\ntimer on\n"), std::string::npos);
    // Every during line comes just before a tick of its own.
    std::istringstream lines(text);
    std::string previous;
    for (std::string l; std::getline(lines, l); previous = l) {
        if (previous.rfind("during ", 0) != 0) continue;
        EXPECT_TRUE(l.rfind("during ", 0) == 0 || l == "tick 1" || l.rfind("name ", 0) == 0)
            << previous << " / " << l;
    }
    EXPECT_EQ(recordedFinalState(text), windowDump(app.game()));
}

// A name that begins with a blank, a tab or a double quote is quoted in the recording, in the
// ranking it starts from and as typed at the end, and the recording verifies.
TEST_F(Recorded, NamesThatBeginWithABlankOrAQuoteAreQuotedAndVerify) {
    Ranking ranking{};
    ranking[0] = {"\tTaro", 900, 3};
    ranking[1] = {" Jiro ", 800, 2};
    ranking[2] = {"\"Saburo\\", 700, 1};
    ASSERT_EQ(platform::saveRankingFile(ranking, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    GameInput input = synthesized();
    input.typeName = [](windows::Rank& rank) {
        rank.nameBox()->setText(QString::fromUtf8("  \"ミレロ\""));
        rank.closeButton()->click();
    };
    app::App app;
    app.setRecordFolder(folder.path());
    app.start();
    const PlayedGame played = playScriptedGame(app, input, 2);
    const std::string text = checkScriptedRecording(played, folder.path());
    for (const char* expected :
         {"\nrank 0 900 3 \"\tTaro\"\n", "\nrank 1 800 2 \" Jiro \"\n",
          "\nrank 2 700 1 \"\\\"Saburo\\\\\"\n", "\nname \"  \\\"ミレロ\\\"\"\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_NE(recordedFinalState(text).find("   \"ミレロ\"\n"), std::string::npos) << text;
}

TEST_F(Recorded, AClosedWindowEndsWithTheStateItWasClosedIn) {
    app::App app;
    app.setRecordFolder(folder.path());
    app.start();
    QPointer<windows::MainFrm> frm = startHeldGame(app);
    ticks(app, 40);
    send(*frm, QEvent::KeyPress, Qt::Key_Right);
    const std::string expected = windowDump(app.game());
    const QString file = frm->recording().fileName();
    frm->close();
    QString out;
    EXPECT_EQ(verifyWithSim(file, &out), 0) << out.toStdString();
    const std::string text = readText(file);
    EXPECT_EQ(recordedFinalState(text), expected);
    EXPECT_NE(text.find("\ntick 40\nkey 39\n# final state\n# state "), std::string::npos) << text;
}

// The program's orderly ends with a game on write its recording: a signal, the end item.
TEST_F(Recorded, TheProgramsEndWritesTheRecordingOfTheGameOn) {
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "signal" : "end item");
        QTemporaryDir into;
        int exitCode = -1;
        std::string expected;
        QString file;
        {
            app::App app;
            app.setExitFunction([&](int code) { exitCode = code; });
            app.setRecordFolder(into.path());
            app.start();
            QPointer<windows::MainFrm> frm = startHeldGame(app);
            ticks(app, 30);
            send(*frm, QEvent::KeyPress, Qt::Key_Left);
            expected = windowDump(app.game());
            file = frm->recording().fileName();
            if (bySignal)
                app.endOnSignal(SIGTERM);
            else
                frm->menuItem(windows::MenuGroup::mnu_1, 10)->trigger();
            EXPECT_EQ(exitCode, bySignal ? 128 + SIGTERM : 0);
            EXPECT_EQ(recordedFinalState(readText(file)), expected);
        }
        QString out;
        EXPECT_EQ(verifyWithSim(file, &out), 0) << out.toStdString();
    }
}

// A second game of the same run starts from what the first left of the variables a new game
// does not set: the recording says so with `set` lines, and still verifies.
TEST_F(Recorded, ASecondGameOfTheRunCarriesTheFirstGamesLeftovers) {
    app::App app;
    app.setRecordFolder(folder.path());
    app.start();
    QStringList files;
    for (int game = 0; game < 2; ++game) {
        QPointer<windows::MainFrm> frm = startHeldGame(app);
        frm->seedRandom(5 + game);
        ticks(app, 61);
        send(*frm, QEvent::KeyRelease, Qt::Key_Right);  // arms the swap
        send(*frm, QEvent::KeyPress, Qt::Key_Down);     // a swap: the monkey turns
        send(*frm, QEvent::KeyRelease, Qt::Key_Down);
        ticks(app, 3);
        files << frm->recording().fileName();
        frm->close();
        test::settle();
    }
    ASSERT_EQ(files.size(), 2);
    EXPECT_NE(files[0], files[1]);
    QStringList sorted = files;
    sorted.sort();
    EXPECT_TRUE(recordingsIn(folder.path()) == sorted);
    const std::string second = readText(files[1]);
    EXPECT_NE(second.find("\nset KeyFree 1\nset SaruPose 1\nset AnimFrame 2\nseed 6\n"),
              std::string::npos)
        << second;
    for (const QString& file : files) {
        QString out;
        EXPECT_EQ(verifyWithSim(file, &out), 0) << out.toStdString();
    }
}

TEST_F(Recorded, AFolderThatCannotBeWrittenSaysSoOnceAndTheGamePlaysOn) {
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = folder.filePath(QStringLiteral("file/recordings"));
    BoxAnswerer answerer;
    app::App app;
    app.setRecordFolder(unwritable);
    app.start();
    pumpUntil([&] { return !answerer.texts().isEmpty(); }, 5000);
    ASSERT_EQ(answerer.texts().size(), 1);
    EXPECT_TRUE(answerer.texts().front().contains(unwritable));
    for (int game = 0; game < 2; ++game) {
        QPointer<windows::MainFrm> frm = startHeldGame(app);
        ASSERT_TRUE(frm);
        EXPECT_FALSE(frm->recording().active());
        ticks(app, 20);
        EXPECT_EQ(app.game().ticksRun(), 20);
        frm->close();
        test::settle();
    }
    pumpFor(50);
    EXPECT_EQ(answerer.texts().size(), 1);
}

// The window plays a scenario as mirelo-sim does: every fixture the simulator plays to its end
// ends in the window in the state the simulator ends in.
TEST(Replayed, EveryScenarioFixtureEndsInTheSimulatorsState) {
    const QDir fixtures(QStringLiteral(MIRELO_SCENARIO_DIR));
    int played = 0;
    for (const QString& name : fixtures.entryList({QStringLiteral("*.scn")}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const std::string text = readText(fixtures.filePath(name));
        std::ostringstream trace, err;
        if (scenario::runScenario(text, trace, err) != scenario::kExitOk) continue;
        // A game window loaded after the game's end is beyond a replay, which ends there.
        const size_t unload = trace.str().find("unload\n");
        if (unload != std::string::npos && trace.str().find("chance ", unload) != std::string::npos)
            continue;
        ScratchFolder cwd;
        std::string end;
        {
            app::App app;
            ASSERT_TRUE(watchReplay(app, fixtures.filePath(name), {}));
            end = windowDump(app.game());
        }
        test::settle();
        std::string recording = text + "\n# final state\n";
        std::istringstream lines(end);
        for (std::string l; std::getline(lines, l);) recording += "# " + l + '\n';
        std::ostringstream out, verr;
        EXPECT_EQ(scenario::verifyRecording(recording, out, verr), 0) << out.str() << verr.str();
        EXPECT_FALSE(QFileInfo::exists(cwd.file(QStringLiteral("Mirelo.Rnk"))));
        ++played;
    }
    EXPECT_GT(played, 20);
}

// A recording that ends inside a pause (`during N end`) leaves the window in that pause: its
// clock does not end it, and the window still closes, with the tick left where it stopped.
TEST(Replayed, ARecordingEndedInAPauseHoldsItAndTheWindowStillCloses) {
    ScratchFolder cwd;
    app::App app;
    ASSERT_TRUE(watchReplay(
        app, QStringLiteral(MIRELO_SCENARIO_DIR "/during_end_in_blast_pause.scn"), {}));
    QPointer<windows::MainFrm> frm = app.gameWindow();
    ASSERT_TRUE(frm);
    ASSERT_TRUE(app.replay()->finished());
    EXPECT_TRUE(app.replay()->stopReason().isEmpty()) << app.replay()->stopReason().toStdString();
    const Game& game = app.game();
    EXPECT_TRUE(game.paused());
    EXPECT_EQ(game.pausesBegun(), 1);
    pumpFor(50);  // many times the pause's length
    EXPECT_TRUE(game.paused());
    EXPECT_EQ(game.Score, 0);  // the blast has not gone off
    frm->close();
    test::settle();
    EXPECT_TRUE(!frm || frm->unloaded());
    EXPECT_FALSE(game.windowLoaded());
}

// Starts the replay of `file` in `app`: its window is up with the replay in it.
::testing::AssertionResult replayStarted(app::App& app, const QString& file) {
    if (!app.startReplay(file))
        return ::testing::AssertionFailure() << "the replay of " << file.toStdString()
                                             << " did not start";
    if (!app.gameWindow() || !app.replay())
        return ::testing::AssertionFailure() << "no window or no replay in it";
    return ::testing::AssertionSuccess();
}

// Watching takes no keys and no menu but the pause item, which holds the replay (not the game),
// and the end.
TEST(Replayed, AReplayTakesNoKeysAndNoMenusButThePauseItemHoldsIt) {
    QTemporaryDir dir;
    app::App app;
    ASSERT_TRUE(
        replayStarted(app, writeFile(dir.path(), "long.scn", "seed 9\nlevel 9\ntick 100000\n")));
    QPointer<windows::MainFrm> frm = app.gameWindow();
    frm->setWaitMilliseconds(1);
    app.replay()->setTickMilliseconds(2);
    app.replay()->setHeld(false);
    Game& game = app.game();
    ASSERT_TRUE(pumpUntil([&] { return game.ticksRun() > 5; }, 10000));

    using windows::MenuGroup;
    for (const auto& [group, index] : {std::pair{MenuGroup::mnu_1, 0},
                                       {MenuGroup::mnu_1, 5},
                                       {MenuGroup::mnu_2, 0},
                                       {MenuGroup::mnu_2, 1},
                                       {MenuGroup::mnu_4, 3},
                                       {MenuGroup::mnu_3, 0},
                                       {MenuGroup::mnu_3, 2}})
        EXPECT_FALSE(frm->menuItem(group, index)->isEnabled()) << index;
    EXPECT_TRUE(frm->menuItem(MenuGroup::mnu_1, 1)->isEnabled());
    EXPECT_TRUE(frm->menuItem(MenuGroup::mnu_1, 10)->isEnabled());

    const int16_t pos = game.SaruPos;
    send(*frm, QEvent::KeyPress, Qt::Key_Right);
    send(*frm, QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(game.SaruPos, pos);

    frm->menuItem(MenuGroup::mnu_1, 1)->trigger();
    EXPECT_TRUE(frm->paused());
    EXPECT_TRUE(game.timerEnabled()) << "the pause holds the replay, not the recorded game";
    const int64_t held = game.ticksRun();
    pumpFor(100);
    EXPECT_EQ(game.ticksRun(), held);
    frm->menuItem(MenuGroup::mnu_1, 1)->trigger();
    EXPECT_TRUE(pumpUntil([&] { return game.ticksRun() > held + 5; }, 10000));
    frm->close();
}

// A menu of the window closed while a replay plays gives the keyboard back to the window, but
// lets go of no key in the recorded game: a Down pressed and never released in the recording
// must not be armed again by the viewer's use of the menus.
TEST(Replayed, AMenuClosedDuringAReplayLetsGoOfNoKeyInTheGame) {
    QTemporaryDir dir;
    app::App app;
    ASSERT_TRUE(replayStarted(
        app, writeFile(dir.path(), "held.scn", "seed 4\nnew\nkey 40\ntick 100000\n")));
    QPointer<windows::MainFrm> frm = app.gameWindow();
    app.replay()->setHeld(true);
    ASSERT_EQ(app.game().KeyFree, 0) << "the recorded Down has swapped";
    for (QAction* title : frm->menuBar()->actions()) {
        ASSERT_TRUE(title->menu());
        emit title->menu()->aboutToHide();
        pumpFor(20);
        EXPECT_EQ(app.game().KeyFree, 0) << title->text().toStdString();
    }
    frm->close();
}

// A file the window cannot replay is refused with one message that gives the reason, and no
// window opens. Only a regular file is read: a pipe in its place would hold the program before
// any window shows (reading it waits for a writer that never comes), a device would never end.
TEST(Replayed, AMalformedFileOrOneThatIsNotRegularIsRefusedWithItsReason) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("game.scn"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link.scn"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {writeFile(dir.path(), "bad.scn", "seed 1\ntick 3\nkey left\n"), "line 3: "},
        {pipe, "not a regular file"},
        {link, "not a regular file"},
        {QStringLiteral("/dev/null"), "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        BoxAnswerer answerer;
        app::App app;
        std::vector<int> exits;
        app.setExitFunction([&](int code) { exits.push_back(code); });
        EXPECT_FALSE(app.startReplay(c.file));
        ASSERT_EQ(answerer.texts().size(), 1);
        EXPECT_TRUE(answerer.texts().front().contains(QString::fromUtf8(c.reason)))
            << answerer.texts().front().toStdString();
        EXPECT_EQ(app.gameWindow(), nullptr);
        EXPECT_TRUE(exits.empty()) << "the program waits for the answer";
        ASSERT_TRUE(answerer.waitAnswered());
        EXPECT_EQ(exits, std::vector<int>{2});
    }
}

// A long bad line under the size limit is refused with a box that quotes 80 of its characters
// (the box once laid out the whole line: seconds for 1 MB, nothing after a minute for 60 MB).
TEST(Replayed, ALongBadLineIsQuotedIn80CharactersAndRefused) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray line;
        QString quoted;
    } cases[] = {
        {"a 60 MB line of NUL bytes", QByteArray(60'000'000, '\0'),
         QStringLiteral("\\x00").repeated(80) + QStringLiteral("...")},
        {"a 1 MB word", QByteArray(1 << 20, 'w'), QString(80, QLatin1Char('w')) + QStringLiteral("...")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(QStringLiteral("long.scn")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("seed 1\n");
        file.write(c.line);
        file.write("\ntick 5\n");
        file.close();
        BoxAnswerer answerer;
        app::App app;
        app.setExitFunction([](int) {});
        EXPECT_FALSE(app.startReplay(file.fileName()));
        ASSERT_EQ(answerer.texts().size(), 1);
        const QString text = answerer.texts().front();
        EXPECT_TRUE(text.contains(QStringLiteral("line 2: unknown command '") + c.quoted + "'"))
            << text.left(400).toStdString();
        EXPECT_LT(text.size(), 700) << text.left(700).toStdString();
        EXPECT_EQ(app.gameWindow(), nullptr);
        ASSERT_TRUE(answerer.waitAnswered());
    }
}

// A file larger than the limit is refused before anything is read of it (a sparse file: no
// time is spent writing it).
TEST(Replayed, AFileLargerThanTheLimitIsRefused) {
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.scn")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("seed 1\nnew\n");
    ASSERT_TRUE(big.resize(static_cast<qint64>(scenario::kMaxInputBytes) + 1));
    big.close();
    BoxAnswerer answerer;
    app::App app;
    EXPECT_FALSE(app.startReplay(big.fileName()));
    ASSERT_EQ(answerer.texts().size(), 1);
    EXPECT_TRUE(answerer.texts().front().contains(QStringLiteral("larger than 64 MiB")))
        << answerer.texts().front().toStdString();
    EXPECT_EQ(app.gameWindow(), nullptr);
}

// The replay is played as it is read, so what only the play finds (draws used up, a during
// line for a pause gone by) stops it where it is found, with one message that says why.
TEST(Replayed, WhatThePlayCannotGoOnWithStopsItWithItsReason) {
    QTemporaryDir dir;
    const struct {
        const char* text;
        const char* reason;
        int64_t ticks;  // the ticks run before the stop
    } cases[] = {
        {"draws 0.5 0.1\ntick 200\n", "error draws exhausted", 28},
        // A flask of kind 15 in the bottom row blasts in the first tick, with a pause.
        {"new\nset Phase 1\nboard\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
         ". . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
         ". . . . . . .\n. . . 15 . . .\ntick\nduring 1 key 37\ntick\n",
         "line 15: Wait 1 has already passed", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString file = writeFile(dir.path(), "stops.scn", c.text);
        BoxAnswerer answerer;
        app::App app;
        ASSERT_TRUE(replayStarted(app, file));
        QPointer<windows::MainFrm> frm = app.gameWindow();
        app.replay()->setTickMilliseconds(1);
        app.replay()->setHeld(false);
        ASSERT_TRUE(pumpUntil([&] { return app.replay()->finished(); }, 10000));
        EXPECT_TRUE(app.replay()->stopReason().startsWith(QString::fromUtf8(c.reason)))
            << app.replay()->stopReason().toStdString();
        EXPECT_EQ(app.game().ticksRun(), c.ticks);
        ASSERT_TRUE(pumpUntil([&] { return !answerer.texts().isEmpty(); }, 5000));
        EXPECT_TRUE(answerer.texts().front().contains(file));
        EXPECT_TRUE(answerer.texts().front().contains(QString::fromUtf8(c.reason)));
        frm->close();
    }
}

// A recorded game watched again: the same end, the name shown as typed and not editable, and the
// ranking file left alone.
TEST_F(Recorded, ARecordedGameReplaysInTheWindowToItsRecordedEnd) {
    PlayedGame played;
    {
        app::App app;
        app.setRecordFolder(folder.path());
        app.start();
        played = playScriptedGame(app, synthesized(), 2);
        app.finish();
    }
    test::settle();
    const QString rankingFile = cwd.file(QStringLiteral("Mirelo.Rnk"));
    ASSERT_TRUE(QFileInfo::exists(rankingFile));
    const std::string rankingBefore = readText(rankingFile);
    const QDateTime written = QFileInfo(rankingFile).lastModified();

    const std::string text = readText(played.recording);
    QString shownName;
    bool readOnly = false;
    {
        app::App app;
        ASSERT_TRUE(watchReplay(app, played.recording, [&](windows::Rank& rank) {
            shownName = rank.nameBox()->text();
            readOnly = rank.nameBox()->isReadOnly();
        }));
        EXPECT_EQ(windowDump(app.game()), recordedFinalState(text));
        app.finish();
    }
    EXPECT_EQ(shownName, QString::fromUtf8("ミレロ Mi"));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(readText(rankingFile), rankingBefore);
    EXPECT_EQ(QFileInfo(rankingFile).lastModified(), written);
}

}  // namespace
}  // namespace mirelo::replay_test
