// The ranking file under the real program: a name entry followed by a signal or by the display
// going away, and two copies of the game on one working folder. Each test runs `mirelo` on an X
// server of the test's own and drives it with real key presses (xdotool).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ranking_file.h"
#include "tests/support/game_process.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"

namespace mirelo::platform {

using namespace core;
namespace {

constexpr int kTimeoutMs = 20000;
constexpr char kTitleWindow[] = "^Mirelo Ver";
constexpr char kRankWindow[] = "ハイスコアランク";

using mirelo::testing::visibleWindow;
using mirelo::testing::windowSearch;
using mirelo::testing::xdotool;

mirelo::testing::XvfbServer* gServer = nullptr;

// What the working folder holds before a copy starts: one entry, so no copy meets a missing file.
Ranking startingTable() {
    Ranking r{};
    r[0] = {"Zoe", 100, 2};
    return r;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gServer || !gServer->running()) GTEST_SKIP() << "no Xvfb here";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "no xdotool here";
        ASSERT_TRUE(folder_.isValid() && runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(saveRankingFile(startingTable(), file()), 0);
    }

    QString file(const char* name = kRankingFileName) const {
        return folder_.filePath(QString::fromLatin1(name));
    }

    // Starts a copy of the game in the working folder on display `display`; with `entryScore`
    // it comes up in the name entry of a game that has just ended with that score.
    void start(QProcess& copy, std::optional<int> entryScore, int display) {
        copy.setProcessEnvironment(testing::gameEnvironment(display, runtime_.path(), entryScore));
        copy.setWorkingDirectory(folder_.path());
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.start(QStringLiteral(MIRELO_PROGRAM), {});
        ASSERT_TRUE(copy.waitForStarted(kTimeoutMs));
    }
    void start(QProcess& copy, std::optional<int> entryScore) {
        start(copy, entryScore, gServer->display());
    }

    // Whether the copy's visible window of that name goes (unmapped or destroyed) before the
    // time-out. xev reports the window's changes as they come; a mark set on the window first
    // shows when it listens, so that a change between the last look and the wait is not missed.
    static bool windowGone(const QProcess& copy, const char* name, int display) {
        const auto shown = [&] { return xdotool(windowSearch(copy, name, false), display); };
        const std::optional<QString> found = shown();
        if (!found) return true;
        const QString window = found->section(QLatin1Char('\n'), 0, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
        QProcess events;
        events.setProcessEnvironment(env);
        events.start(QStringLiteral("xev"), {QStringLiteral("-id"), window, QStringLiteral("-event"),
                                             QStringLiteral("structure"), QStringLiteral("-event"),
                                             QStringLiteral("property")});
        if (!events.waitForStarted(kTimeoutMs)) return false;
        QProcess mark;  // fails once the window is destroyed: xev then ends, or says so
        mark.setProcessEnvironment(env);
        mark.start(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), window, QStringLiteral("-f"),
                    QStringLiteral("MIRELO_TEST_MARK"), QStringLiteral("8s"), QStringLiteral("-set"),
                    QStringLiteral("MIRELO_TEST_MARK"), QStringLiteral("1")});
        mark.waitForFinished(kTimeoutMs);
        QElapsedTimer waited;
        waited.start();
        QByteArray seen;
        bool listening = false;
        bool gone = false;
        for (;;) {
            seen += events.readAllStandardOutput();
            if (seen.contains("UnmapNotify") || seen.contains("DestroyNotify")) {
                gone = true;
                break;
            }
            if (!listening && seen.contains("MIRELO_TEST_MARK")) {
                listening = true;
                if (!shown()) {
                    gone = true;
                    break;
                }
            }
            if (events.state() != QProcess::Running) {  // the window was gone when xev came
                gone = !shown();
                break;
            }
            const qint64 left = kTimeoutMs - waited.elapsed();
            if (left <= 0) break;
            events.waitForReadyRead(static_cast<int>(left));
        }
        events.kill();
        events.waitForFinished();
        return gone;
    }

    // Types `name` over the name box's text and presses Enter, as the player would.
    static void enterName(const QProcess& copy, const QString& name, int display) {
        const QString box = visibleWindow(copy, kRankWindow, display);
        ASSERT_FALSE(box.isEmpty()) << "no name entry came up";
        ASSERT_TRUE(
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}, display));
        ASSERT_TRUE(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), name},
                    display));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}, display));
        ASSERT_TRUE(windowGone(copy, kRankWindow, display)) << "the name entry did not close";
    }
    void enterName(const QProcess& copy, const QString& name) {
        enterName(copy, name, gServer->display());
    }

    // The title window's "End" button, reached from "ゲーム スタート" with Tab, pressed with Space.
    void endFromTitle(QProcess& copy) {
        const QString title = visibleWindow(copy, kTitleWindow, gServer->display());
        ASSERT_FALSE(title.isEmpty()) << "no title window came up";
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), title},
                            gServer->display()));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                             QStringLiteral("space")},
                            gServer->display()));
        ASSERT_TRUE(copy.waitForFinished(kTimeoutMs)) << "the program did not end";
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    }

    Ranking fileTable() const {
        Ranking r{};
        EXPECT_EQ(loadRankingFile(r, file()), 0);
        return r;
    }

    // Nothing is left beside the file but the file.
    void expectOnlyTheFile() const {
        EXPECT_EQ(
            QDir(folder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QString::fromLatin1(kRankingFileName)});
    }

    QTemporaryDir folder_;
    QTemporaryDir runtime_;
};

// A logout, a shutdown, Ctrl+C or a closed terminal right after a name entry keeps the entry.
TEST_F(Program, ANameEnteredIsKeptWhenASignalEndsTheProgram) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(saveRankingFile(startingTable(), file()), 0);
        QProcess copy;
        start(copy, 500);
        enterName(copy, QStringLiteral("Ann"));
        // The title window is still there: the program goes on after the entry.
        ASSERT_FALSE(visibleWindow(copy, kTitleWindow, gServer->display()).isEmpty());
        ASSERT_EQ(::kill(static_cast<pid_t>(copy.processId()), signal), 0);
        ASSERT_TRUE(copy.waitForFinished(kTimeoutMs)) << "the signal did not end the program";
        EXPECT_EQ(copy.exitStatus(), QProcess::CrashExit) << "it ends by the signal it got";
        const Ranking r = fileTable();
        EXPECT_EQ(r[0].Name, "Ann");
        EXPECT_EQ(r[0].Score, 500);
        EXPECT_EQ(r[0].Level, 1);
        EXPECT_EQ(r[1].Name, "Zoe");
        expectOnlyTheFile();
    }
}

TEST_F(Program, ASignalWithNothingNewLeavesTheFileAsItIs) {
    QFile in(file());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();
    QProcess copy;
    start(copy, std::nullopt);
    ASSERT_FALSE(visibleWindow(copy, kTitleWindow, gServer->display()).isEmpty());
    ASSERT_EQ(::kill(static_cast<pid_t>(copy.processId()), SIGTERM), 0);
    ASSERT_TRUE(copy.waitForFinished(kTimeoutMs));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
    expectOnlyTheFile();
}

// The X display going away ends the program at once (Qt gives up on a lost connection), so the
// entry must be on disk by then.
TEST_F(Program, ANameEnteredIsKeptWhenTheDisplayGoesAway) {
    mirelo::testing::XvfbServer own("1280x1024x24");
    if (!own.running()) GTEST_SKIP() << "no second Xvfb here";
    QProcess copy;
    start(copy, 700, own.display());
    enterName(copy, QStringLiteral("Bea"), own.display());
    own.stop();
    ASSERT_TRUE(copy.waitForFinished(kTimeoutMs)) << "the program outlived its display";
    const Ranking r = fileTable();
    EXPECT_EQ(r[0].Name, "Bea");
    EXPECT_EQ(r[0].Score, 700);
    EXPECT_EQ(r[1].Name, "Zoe");
}

// Two copies on one working folder, each closed from its title window in turn. A copy that only
// showed its title window, closed after the other saved a new score, writes that score back too;
// two copies that both entered a score while both ran keep both, whichever closes last.
TEST_F(Program, TwoCopiesOnOneFolderKeepEachOthersScores) {
    struct Copy {
        std::optional<int> score;
        const char* name;
    };
    const struct {
        const char* what;
        Copy first, second;
        std::vector<std::string> names;  // the file's entries afterwards, best first
    } cases[] = {
        {"one only looks", {std::nullopt, ""}, {500, "Ann"}, {"Ann", "Zoe", ""}},
        {"both play", {300, "One"}, {400, "Two"}, {"Two", "One", "Zoe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(saveRankingFile(startingTable(), file()), 0);
        QProcess first, second;
        for (auto [copy, how] : {std::pair{&first, c.first}, std::pair{&second, c.second}}) {
            start(*copy, how.score);
            if (how.score)
                enterName(*copy, QString::fromLatin1(how.name));
            else
                ASSERT_FALSE(visibleWindow(*copy, kTitleWindow, gServer->display()).isEmpty());
        }
        endFromTitle(second);
        endFromTitle(first);
        const Ranking r = fileTable();
        for (size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(r[k].Name, c.names[k]) << k;
        EXPECT_EQ(r[0].Score, c.second.score);
        expectOnlyTheFile();
    }
}

// Another program holds the ranking's lock and never lets go: the name entry closes at once with
// a message that says the ranking is busy (the window does not freeze), a SIGTERM then ends the
// program, and the entry waits beside the file; the next start, the lock free, writes it.
TEST_F(Program, ANameEnteredSurvivesAStuckLockHolderAndASignal) {
    const int holder = ::open(QFile::encodeName(file() + ".lock").constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    QFile in(file());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();

    QProcess copy;
    start(copy, 500);
    const int display = gServer->display();
    const QString entry = visibleWindow(copy, kRankWindow, display);
    ASSERT_FALSE(entry.isEmpty()) << "no name entry came up";
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), entry}, display));
    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), "Ann"}, display));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}, display));
    // The message stands over the entry; the window answers (it is not frozen) and closes both.
    const QString busy = visibleWindow(copy, "^Mirelo$", display);
    ASSERT_FALSE(busy.isEmpty()) << "no message about the busy ranking";
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), busy}, display));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}, display));
    ASSERT_TRUE(windowGone(copy, kRankWindow, display)) << "the name entry did not close";
    ASSERT_FALSE(visibleWindow(copy, kTitleWindow, display).isEmpty());
    QStringList pending = QDir(folder_.path())
                              .entryList({QStringLiteral("Mirelo.Rnk.pending.*")}, QDir::Files);
    EXPECT_EQ(pending.size(), 1) << "the entry is not kept beside the file";
    ASSERT_EQ(::kill(static_cast<pid_t>(copy.processId()), SIGTERM), 0);
    ASSERT_TRUE(copy.waitForFinished(kTimeoutMs)) << "the signal did not end the program";
    EXPECT_EQ(copy.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before) << "written under another program's lock";
    in.close();
    pending = QDir(folder_.path()).entryList({QStringLiteral("Mirelo.Rnk.pending.*")}, QDir::Files);
    EXPECT_EQ(pending.size(), 1);

    ::close(holder);
    QProcess next;
    start(next, std::nullopt);
    endFromTitle(next);
    const Ranking r = fileTable();
    EXPECT_EQ(r[0].Name, "Ann");
    EXPECT_EQ(r[0].Score, 500);
    EXPECT_EQ(r[1].Name, "Zoe");
    expectOnlyTheFile();
}

// Started from the menu entry with neither HOME nor XDG_DATA_HOME: a message says there is no
// data folder, and at its answer the program ends with status 1, having made no folder.
TEST_F(Program, TheMenuEntrysStartWithoutAnyDataFolderSaysSoAndEnds) {
    const bool rootHadOne = QFileInfo::exists(QStringLiteral("/.local/share/mirelo"));
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(gServer->display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.remove(QStringLiteral("HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("MIRELO_TEST_RANK_IN"));
    copy.setProcessEnvironment(env);
    copy.setWorkingDirectory(folder_.path());
    copy.start(QStringLiteral(MIRELO_PROGRAM), {QStringLiteral("--desktop-entry")});
    ASSERT_TRUE(copy.waitForStarted(kTimeoutMs));
    const QString box = visibleWindow(copy, "^Mirelo$", gServer->display());
    ASSERT_FALSE(box.isEmpty()) << "no message came up";
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box},
                        gServer->display()));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}, gServer->display()));
    ASSERT_TRUE(copy.waitForFinished(kTimeoutMs));
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(copy.readAllStandardError()).contains("no data folder"));
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/.local/share/mirelo")), rootHadOne);
}

}  // namespace
}  // namespace mirelo::platform

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QCoreApplication app(argc, argv);
    mirelo::testing::XvfbServer server;
    mirelo::platform::gServer = &server;
    const int result = RUN_ALL_TESTS();
    mirelo::platform::gServer = nullptr;
    return result;
}
