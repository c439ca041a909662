// Games that end inside a pause of each kind (a special's, a turned coin's, "You lose", "Game
// Over"), by the end item, SIGTERM or SIGHUP: the recording ends with `during N end`, holds the
// state the game had there, and verifies. A game killed outright leaves what it played up to its
// last write as a scenario that has no final state.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sstream>

#include "platform/ranking_file.h"
#include "scenario/simulator.h"
#include "tests/dialogs/support.h"
#include "tests/replay/support.h"
#include "tests/support/qt_offscreen_main.h"

namespace mirelo::replay_test {

using namespace core;

namespace {

using testing::BoxAnswerer;
using testing::ScratchFolder;

// From this seed, with no key pressed, the game meets every kind of pause: specials going off, a
// gold coin that turns (tick 2688), three "You lose" and the "Game Over".
constexpr uint64_t kSeed = 18;
constexpr int kMaxTicks = 20000;

enum class PauseKind { Special, Coin, YouLose, GameOver };

// The pause the game is stopped at, as the screen shows it.
PauseKind kindOf(const Game& game) {
    const MessageLabel& caption = game.screen.msgLbl[0];
    if (caption.visible) return caption.text == "Game Over" ? PauseKind::GameOver : PauseKind::YouLose;
    for (const Sprite& s : game.screen.Spright)
        if (s.visible && s.picture == kTurnedCoinPicture) return PauseKind::Coin;
    return PauseKind::Special;
}

// Runs the ticks of `frm` to the first pause for which `hold` is true, and keeps the game in it.
bool tickToPause(windows::MainFrm& frm, const Game& game,
                 const std::function<bool(const Game&)>& hold) {
    bool held = false;
    const QPointer<windows::MainFrm> window(&frm);
    const QMetaObject::Connection watch =
        QObject::connect(&frm, &windows::MainFrm::pauseBegun, [&] {
            if (held || !hold(game)) return;
            held = true;
            window->pauseTimer().stop();
        });
    for (int n = 0; n < kMaxTicks && !held && window && !window->unloaded(); ++n) {
        window->timerTick();
        if (!pumpUntil([&] { return held || !window || !game.inTick(); }, 10000)) break;
    }
    QObject::disconnect(watch);
    return held;
}

struct EndCase {
    const char* name;
    PauseKind kind;
    int signal;  // 0 for the end item
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndedInAPause : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndedInAPause, TheRecordingStopsThereAndVerifies) {
    const EndCase& c = GetParam();
    ScratchFolder cwd;
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    QTemporaryDir into;
    int exitCode = -1;
    std::string expected;
    QString file;
    int64_t wait = 0;
    {
        app::App app;
        app.setExitFunction([&](int code) { exitCode = code; });
        app.setRecordFolder(into.path());
        app.start();
        QPointer<windows::MainFrm> frm = startHeldGame(app);
        ASSERT_TRUE(frm);
        frm->seedRandom(kSeed);
        frm->setWaitMilliseconds(1);
        const Game& game = app.game();
        ASSERT_TRUE(tickToPause(*frm, game, [&](const Game& g) { return kindOf(g) == c.kind; }));
        wait = game.pausesBegun();
        expected = windowDump(game);
        file = frm->recording().fileName();
        if (c.signal == 0)
            frm->menuItem(windows::MenuGroup::mnu_1, 10)->trigger();
        else
            app.endOnSignal(c.signal);
        EXPECT_EQ(exitCode, c.signal == 0 ? 0 : 128 + c.signal);
    }
    test::settle();
    const std::string text = readText(file);
    EXPECT_EQ(recordedFinalState(text), expected);
    // The tick it ended in comes last, with the end inside its pause.
    EXPECT_NE(text.find("\nduring " + std::to_string(wait) + " end\ntick 1\n# final state\n"),
              std::string::npos)
        << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    QString out;
    EXPECT_EQ(verifyWithSim(file, &out), 0) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, EndedInAPause,
    ::testing::Values(EndCase{"SpecialByTheEndItem", PauseKind::Special, 0},
                      EndCase{"SpecialBySigterm", PauseKind::Special, SIGTERM},
                      EndCase{"SpecialBySighup", PauseKind::Special, SIGHUP},
                      EndCase{"CoinByTheEndItem", PauseKind::Coin, 0},
                      EndCase{"CoinBySigterm", PauseKind::Coin, SIGTERM},
                      EndCase{"CoinBySighup", PauseKind::Coin, SIGHUP},
                      EndCase{"YouLoseByTheEndItem", PauseKind::YouLose, 0},
                      EndCase{"YouLoseBySigterm", PauseKind::YouLose, SIGTERM},
                      EndCase{"YouLoseBySighup", PauseKind::YouLose, SIGHUP},
                      EndCase{"GameOverByTheEndItem", PauseKind::GameOver, 0},
                      EndCase{"GameOverBySigterm", PauseKind::GameOver, SIGTERM},
                      EndCase{"GameOverBySighup", PauseKind::GameOver, SIGHUP}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The last tick a scenario's trace counts.
int64_t lastTick(const std::string& scenario) {
    std::ostringstream trace, err;
    EXPECT_EQ(scenario::runScenario(scenario, trace, err), scenario::kExitOk) << err.str();
    std::istringstream lines(trace.str());
    int64_t last = 0;
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("tick ", 0) == 0) last = std::stoll(l.substr(5));
    return last;
}

// A game killed outright (SIGKILL): just loaded, which wrote the lines up to `new`; held inside
// its first pause, which wrote what was played before that tick; or idle for longer than a
// second after 30 ticks, which the writes at the second have put in the file. Each time the
// file is a scenario of what was played, and --verify says that it has no final state.
TEST(KilledRecording, WhatWasPlayedIsAScenarioWithoutAFinalState) {
    for (const char* mode : {"start", "pause", "idle"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir runtime, into;
        ScratchFolder cwd;
        ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(cwd.path());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--record-until-killed"), QString::fromLatin1(mode),
                     into.path()});
        while (!child.canReadLine() && child.waitForReadyRead(20000)) {
        }
        const QString said = QString::fromUtf8(child.readLine()).trimmed();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_TRUE(said.startsWith(QStringLiteral("played "))) << said.toStdString();
        const int64_t played = said.mid(7).toLongLong();

        const QStringList files = recordingsIn(into.path());
        ASSERT_EQ(files.size(), 1);
        const std::string text = readText(files[0]);
        EXPECT_EQ(text.find("# final state"), std::string::npos) << text;
        EXPECT_EQ(lastTick(text), played) << text;
        QString out;
        EXPECT_EQ(verifyWithSim(files[0], &out), scenario::kExitNoFinalState) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("no final state"))) << out.toStdString();
    }
}

// The child of the test above: records a game from kSeed into the folder argv[3]; with "start"
// it plays nothing, with "pause" it holds the first pause of a tick, with "idle" it plays 30
// ticks and waits a little longer than a second. Then it says how many ticks the file must
// hold, and waits to be killed.
int recordUntilKilled(int argc, char** argv) {
    if (argc < 4) return 2;
    const bool inPause = std::string(argv[2]) == "pause";
    BoxAnswerer answers;
    app::App app;
    app.setRecordFolder(QString::fromLocal8Bit(argv[3]));
    auto say = [](int64_t ticks) {
        std::printf("played %lld\n", static_cast<long long>(ticks));
        std::fflush(stdout);
    };
    QTimer::singleShot(0, [&] {
        app.start();
        QPointer<windows::MainFrm> frm = startHeldGame(app);
        if (!frm) return QCoreApplication::exit(3);
        frm->seedRandom(kSeed);
        frm->setWaitMilliseconds(1);
        const Game& game = app.game();
        if (std::string(argv[2]) == "start") return say(0);
        if (inPause) {
            if (!tickToPause(*frm, game, [](const Game&) { return true; }))
                return QCoreApplication::exit(4);
            say(game.ticksRun() - 1);  // the tick held is not yet written
            return;
        }
        ticks(app, 30);
        QTimer::singleShot(1500, [&] { say(game.ticksRun()); });
    });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(5); });
    return QApplication::exec();
}

const testing::ChildMode kRecordUntilKilled("--record-until-killed", recordUntilKilled, true);

}  // namespace
}  // namespace mirelo::replay_test
