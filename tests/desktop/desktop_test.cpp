// The real program when its desktop lets it down: the display going away under a name entry or
// a game (Xvfb killed, a headless sway killed), and a window destroyed from outside
// (`xdotool windowclose`, which calls XDestroyWindow).
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "platform/ranking_file.h"
#include "tests/support/game_process.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"
#ifdef MIRELO_WAYLAND_RIG
#include "tests/wayland/compositor.h"
#endif

namespace mirelo::platform {
namespace {

using core::Ranking;

constexpr int kTimeoutMs = 20000;
constexpr char kTitleWindow[] = "^Mirelo Ver";
constexpr char kGameWindow[] = "^Mirelo$";
constexpr char kRankWindow[] = "ハイスコアランク";
constexpr char kLostLine[] = "mirelo: the display went away (";

Ranking startingTable() {
    Ranking r{};
    r[0] = {"Zoe", 100, 2};
    return r;
}

using mirelo::testing::visibleWindow;
using mirelo::testing::xdotool;

// A private runtime folder, and a working folder holding the ranking the game reads and writes.
class RealProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "no xdotool here";
        ASSERT_TRUE(folder_.isValid() && runtime_.isValid() && records_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(saveRankingFile(startingTable(), ranking()), 0);
    }

    QString ranking() const { return folder_.filePath(QString::fromLatin1(kRankingFileName)); }
    QString lock() const { return runtime_.filePath(QStringLiteral("mirelo.lock")); }

    // The game on X display `display`, in the name entry of a game just ended with `entryScore`
    // when one is given, recording its games.
    void start(QProcess& copy, int display, std::optional<int> entryScore) {
        copy.setProcessEnvironment(testing::gameEnvironment(display, runtime_.path(), entryScore));
        copy.setWorkingDirectory(folder_.path());
        copy.start(QStringLiteral(MIRELO_PROGRAM), {QStringLiteral("--record"), records_.path()});
        ASSERT_TRUE(copy.waitForStarted(kTimeoutMs));
    }

    // The name entry, open with its opening name in the box (nothing is typed: a key the program
    // has not read yet when the display goes would be lost, and the box's text is stored the
    // same way whoever wrote it).
    static QString entryOpen(const QProcess& copy, int display) {
        return visibleWindow(copy, kRankWindow, display);
    }

    // A game started from the title window (its first button has the focus).
    static void startGame(const QProcess& copy, int display) {
        const QString title = visibleWindow(copy, kTitleWindow, display);
        ASSERT_FALSE(title.isEmpty()) << "no title window came up";
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), title},
                            display));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}, display));
        ASSERT_FALSE(visibleWindow(copy, kGameWindow, display).isEmpty())
            << "no game window came up";
    }

    static void expectEnd(QProcess& copy, int status) { expectEndOf(copy, status); }

public:
    static void expectEndOf(QProcess& copy, int status) {
        const bool ended = copy.waitForFinished(kTimeoutMs);
        if (!ended) {
            copy.kill();
            copy.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the program did not end";
        EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.exitCode(), status);
    }

    // The one line a lost display leaves on standard error.
    static void expectLostLine(QProcess& copy, const char* reason) { expectLostLineOf(copy, reason); }
    static void expectLostLineOf(QProcess& copy, const char* reason) {
        const QStringList lines = QString::fromUtf8(copy.readAllStandardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.front().startsWith(QLatin1String(kLostLine) + QLatin1String(reason)))
            << lines.front().toStdString();
    }

    // The entry of the game that ended with 700 is stored, its name too.
    static void expectEntryStored(const QString& file) {
        Ranking r{};
        ASSERT_EQ(loadRankingFile(r, file), 0);
        EXPECT_EQ(r[0].Score, 700);
        EXPECT_FALSE(r[0].Name.empty());
        EXPECT_EQ(r[1].Name, "Zoe");
    }

protected:

    // The recording of the one game played, finished: it holds its final state.
    void expectFinishedRecording() const {
        const QStringList files = QDir(records_.path()).entryList({QStringLiteral("*.scn")});
        ASSERT_EQ(files.size(), 1);
        QFile file(QDir(records_.path()).filePath(files.front()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("\n# final state\n"));
    }

    QTemporaryDir folder_;
    QTemporaryDir runtime_;
    QTemporaryDir records_;
};

// The X server goes away with the name entry open: the name in its box is stored and written,
// the lock let go, and the program ends with status 1 and its one line.
TEST_F(RealProgram, DisplayLostOnX11DuringTheNameEntryStoresTheName) {
    testing::XvfbServer server("1280x1024x24");
    if (!server.running()) GTEST_SKIP() << "no Xvfb here";
    QProcess copy;
    start(copy, server.display(), 700);
    ASSERT_FALSE(entryOpen(copy, server.display()).isEmpty()) << "no name entry came up";
    server.stop();
    expectEnd(copy, 1);
    expectLostLine(copy, "The X11 connection broke");
    expectEntryStored(ranking());
    EXPECT_FALSE(QFile::exists(lock()));
}

// The X server goes away during a game: its recording is finished.
TEST_F(RealProgram, DisplayLostOnX11DuringAGameFinishesItsRecording) {
    testing::XvfbServer server("1280x1024x24");
    if (!server.running()) GTEST_SKIP() << "no Xvfb here";
    QProcess copy;
    start(copy, server.display(), std::nullopt);
    startGame(copy, server.display());
    server.stop();
    expectEnd(copy, 1);
    expectLostLine(copy, "The X11 connection broke");
    expectFinishedRecording();
    EXPECT_FALSE(QFile::exists(lock()));
}

// The game window destroyed from outside is closed: its recording is written, and the program
// ends once the title window goes too (destroyed from outside as well).
TEST_F(RealProgram, DestroyedFromOutsideTheGameWindowClosesAndTheProgramEndsWithTheTitle) {
    testing::XvfbServer server("1280x1024x24");
    if (!server.running()) GTEST_SKIP() << "no Xvfb here";
    QProcess copy;
    start(copy, server.display(), std::nullopt);
    startGame(copy, server.display());
    const QString game = visibleWindow(copy, kGameWindow, server.display());
    ASSERT_TRUE(xdotool({QStringLiteral("windowclose"), game}, server.display()));
    const QString title = visibleWindow(copy, kTitleWindow, server.display());
    ASSERT_TRUE(xdotool({QStringLiteral("windowclose"), title}, server.display()));
    expectEnd(copy, 0);
    expectFinishedRecording();
    EXPECT_FALSE(QFile::exists(lock()));
}

// The name entry destroyed from outside stores its name, as its close box would, and leaves the
// title window free (a window blocked by a modal one takes no close): destroyed in turn, it
// ends the program.
TEST_F(RealProgram, DestroyedFromOutsideTheNameEntryStoresTheNameAndFreesTheTitleWindow) {
    testing::XvfbServer server("1280x1024x24");
    if (!server.running()) GTEST_SKIP() << "no Xvfb here";
    QProcess copy;
    start(copy, server.display(), 700);
    const QString entry = entryOpen(copy, server.display());
    ASSERT_FALSE(entry.isEmpty()) << "no name entry came up";
    ASSERT_TRUE(xdotool({QStringLiteral("windowclose"), entry}, server.display()));
    const QString title = visibleWindow(copy, kTitleWindow, server.display());
    ASSERT_TRUE(xdotool({QStringLiteral("windowclose"), title}, server.display()));
    expectEnd(copy, 0);
    expectEntryStored(ranking());
}

#ifdef MIRELO_WAYLAND_RIG
// Whether the compositor's window tree holds a window of `pid` titled `title`.
bool hasWindow(const QJsonObject& node, qint64 pid, const QString& title) {
    if (node.value(QLatin1String("pid")).toInteger() == pid &&
        node.value(QLatin1String("name")).toString() == title)
        return true;
    for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(list)).toArray())
            if (hasWindow(child.toObject(), pid, title)) return true;
    return false;
}

// Waits for the compositor's window tree to change until `pid` shows a window titled `title`.
bool waitForWindow(const wayland_test::Compositor& rig, qint64 pid, const QString& title) {
    // Subscribed before the first look, so that no change falls between the look and the wait.
    QProcess events;
    rig.start(events, QStringLiteral("swaymsg"),
              {QStringLiteral("-m"), QStringLiteral("-t"), QStringLiteral("subscribe"),
               QStringLiteral("[\"window\"]")},
              rig.clientEnvironment());
    if (!events.waitForStarted(kTimeoutMs)) return false;
    bool shown = false;
    for (;;) {
        QByteArray tree;
        if (rig.run(QStringLiteral("swaymsg"),
                    {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")},
                    &tree) == 0 &&
            (shown = hasWindow(QJsonDocument::fromJson(tree).object(), pid, title)))
            break;
        if (!events.waitForReadyRead(kTimeoutMs)) break;
        events.readAllStandardOutput();
    }
    events.kill();
    events.waitForFinished();
    return shown;
}

// The Wayland compositor goes away (sway killed) with the name entry open: the same end as on
// X11.
TEST(RealProgramOnWayland, DisplayLostWhenTheCompositorDiesDuringTheNameEntry) {
    wayland_test::Compositor rig;
    if (!rig.running()) GTEST_SKIP() << rig.problem().toStdString();
    QProcessEnvironment env = rig.clientEnvironment();
    env.insert(QStringLiteral("MIRELO_TEST_RANK_IN"), QStringLiteral("700"));
    const QString ranking = QDir(rig.workFolder()).filePath(QString::fromLatin1(kRankingFileName));
    ASSERT_EQ(saveRankingFile(startingTable(), ranking), 0);
    QFile::setPermissions(ranking, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                       QFile::WriteOther);
    QProcess copy;
    rig.start(copy, QStringLiteral(MIRELO_PROGRAM), {}, env);
    ASSERT_TRUE(copy.waitForStarted(kTimeoutMs));
    ASSERT_TRUE(waitForWindow(rig, copy.processId(), QString::fromUtf8(kRankWindow)))
        << "no name entry came up";
    // sway's own process, named in its socket's name (sway-ipc.UID.PID.sock).
    const QString sock = env.value(QStringLiteral("SWAYSOCK"));
    const pid_t sway = sock.section(QLatin1Char('.'), -2, -2).toInt();
    ASSERT_GT(sway, 0) << sock.toStdString();
    ASSERT_EQ(::kill(sway, SIGKILL), 0);
    RealProgram::expectEndOf(copy, 1);
    RealProgram::expectLostLineOf(copy, "The Wayland connection broke");
    RealProgram::expectEntryStored(ranking);
    EXPECT_FALSE(QFile::exists(env.value(QStringLiteral("XDG_RUNTIME_DIR")) +
                               QStringLiteral("/mirelo.lock")));
}
#endif

}  // namespace
}  // namespace mirelo::platform

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
