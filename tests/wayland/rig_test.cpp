// The Wayland rig: a headless sway of the test's own, the game's client tests run inside it
// natively and through XWayland, and the windows' pictures compared with X11's at scale 1 and 2.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "mirelo_version.h"
#include "platform/ranking_file.h"

#include "tests/support/xvfb_server.h"
#include "tests/wayland/compositor.h"

namespace mirelo::wayland_test {
namespace {

constexpr int kClientTimeoutMs = 240000;

// Runs the client tests matching `filter` inside the compositor; returns their output on failure.
::testing::AssertionResult runClient(const Compositor& rig, bool x11, const QString& filter,
                                     const QString& shotsDir = {}) {
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = rig.clientEnvironment(x11);
    if (!shotsDir.isEmpty()) env.insert(QStringLiteral("MIRELO_SHOTS_DIR"), shotsDir);
    rig.start(client, QStringLiteral(MIRELO_WAYLAND_CLIENT_PATH),
              {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_brief=1")},
              env);
    if (!client.waitForFinished(kClientTimeoutMs)) {
        client.kill();
        client.waitForFinished();
        return ::testing::AssertionFailure()
               << "the client tests did not end:\n" << client.readAll().toStdString();
    }
    const QByteArray out = client.readAll();
    if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 &&
        !out.contains("[  SKIPPED ]") && out.contains("[  PASSED  ]"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.toStdString();
}

#define RIG_OR_SKIP(rig)                                                            \
    if (!(rig).running()) GTEST_SKIP() << (rig).problem().toStdString()

TEST(NativeWayland, AGameWithTheKeypadNumLockOnAndOffAndTheArrowsRecordsAndVerifies) {
    Compositor rig;
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, false, QStringLiteral("Played.*")));
}

TEST(NativeWayland, TheLevelQuestionAndAMessageBoxStayAboveTheirParent) {
    Compositor rig;
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, false, QStringLiteral("Modal.*")));
}

TEST(XWayland, AGameWithTheKeypadAndTheArrowsRecordsAndVerifies) {
    Compositor rig({1, true});
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, true, QStringLiteral("Played.*")));
}

TEST(XWayland, TheLevelQuestionAndAMessageBoxStayAboveTheirParent) {
    Compositor rig({1, true});
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, true, QStringLiteral("Modal.*")));
}

// Other X servers on the machine may hold any display's abstract socket: those of another mount
// namespace (a container sharing the network) leave no socket file or lock that sway's XWayland
// could see, so it would take a display it cannot bind, or its clients would reach that server.
// The rig's own network namespace keeps them apart: with every display sway's XWayland may pick
// held here, an X client of the rig still reaches the rig's server.
TEST(XWayland, TheRigsServerIsReachedWhileOtherServersHoldEveryDisplay) {
    std::vector<int> held;
    for (int display = 0; display <= 32; ++display) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        // One taken already is held by a real server beside the test: as good.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 1) == 0)
            held.push_back(fd);
        else
            ::close(fd);
    }
    {
        Compositor rig({1, true});
        if (!rig.isolationProblem().isEmpty())
            GTEST_SKIP() << "the rig is not isolated here: " << rig.isolationProblem().toStdString();
        ASSERT_TRUE(rig.running()) << rig.problem().toStdString();
        QByteArray out;
        EXPECT_EQ(rig.run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}, &out, true),
                  0);
        EXPECT_TRUE(out.startsWith("x:")) << out.toStdString();
    }
    for (const int fd : held) ::close(fd);
}

// A window of a program started by the test, as the compositor has it.
struct ProgramWindow {
    qint64 pid = 0;
    QString appId;   // Wayland's app id (natively)
    QString xClass;  // WM_CLASS's class and instance (under XWayland)
    QString xInstance;
    QString title;
};

void collectWindows(const QJsonObject& node, QList<ProgramWindow>* windows) {
    if (node.contains(QLatin1String("pid")) && (node.value(QLatin1String("type")) == "con" ||
                                                node.value(QLatin1String("type")) == "floating_con")) {
        const QJsonObject x = node.value(QLatin1String("window_properties")).toObject();
        windows->append({node.value(QLatin1String("pid")).toInteger(),
                         node.value(QLatin1String("app_id")).toString(),
                         x.value(QLatin1String("class")).toString(),
                         x.value(QLatin1String("instance")).toString(),
                         node.value(QLatin1String("name")).toString()});
    }
    for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(list)).toArray())
            collectWindows(child.toObject(), windows);
}

// Waits for the window tree to change until `done` holds of every program's windows, or ms.
bool waitForWindows(const Compositor& rig,
                    const std::function<bool(const QList<ProgramWindow>&)>& done, int ms) {
    // Subscribed before the first look, so that no change falls between the look and the wait.
    QProcess events;
    rig.start(events, QStringLiteral("swaymsg"),
              {QStringLiteral("-m"), QStringLiteral("-t"), QStringLiteral("subscribe"),
               QStringLiteral("[\"window\"]")},
              rig.clientEnvironment());
    if (!events.waitForStarted(ms)) return false;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    while (clock.elapsed() < ms) {
        QByteArray tree;
        QList<ProgramWindow> windows;
        if (rig.run(QStringLiteral("swaymsg"),
                    {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")},
                    &tree) == 0)
            collectWindows(QJsonDocument::fromJson(tree).object(), &windows);
        if ((met = done(windows))) break;
        events.waitForReadyRead(static_cast<int>(std::max<qint64>(1, ms - clock.elapsed())));
        events.readAllStandardOutput();
    }
    events.kill();
    events.waitForFinished();
    return met;
}

// The game (straight into a name entry over its title window) and its help viewer, started as
// a player's desktop starts them: every window they show carries the application's id, natively
// the Wayland app id of the menu entry's desktop file, under XWayland the X class that the
// entry's StartupWMClass names.
void everyWindowHasTheApplicationsId(bool x11) {
    Compositor rig({1, x11});
    RIG_OR_SKIP(rig);
    QProcessEnvironment env = rig.clientEnvironment(x11);
    env.insert(QStringLiteral("MIRELO_TEST_RANK_IN"), QStringLiteral("100"));
    QProcess game, viewer;
    rig.start(game, QStringLiteral(MIRELO_GAME_EXE), {}, env);
    rig.start(viewer, QStringLiteral(MIRELO_HELP_VIEWER_EXE), {QStringLiteral(MIRELO_HELP_FILE)},
              env);
    ASSERT_TRUE(game.waitForStarted() && viewer.waitForStarted());
    QList<ProgramWindow> seen;
    // The title window and the name entry (and a message box, if the empty folder brings one),
    // and the viewer's window.
    const bool shown = waitForWindows(
        rig,
        [&](const QList<ProgramWindow>& windows) {
            seen = windows;
            bool title = false, entry = false, help = false;
            for (const ProgramWindow& w : windows) {
                title |= w.pid == game.processId() && w.title.startsWith(QLatin1String("Mirelo Ver"));
                entry |= w.pid == game.processId() && w.title == QStringLiteral("ハイスコアランク");
                help |= w.pid == viewer.processId();
            }
            return title && entry && help;
        },
        30000);
    std::string list;
    for (const ProgramWindow& w : seen)
        list += "\n  " + std::to_string(w.pid) + " \"" + w.title.toStdString() + "\" app id \"" +
                w.appId.toStdString() + "\" class \"" + w.xClass.toStdString() + "\"";
    EXPECT_TRUE(shown) << "game " << game.processId() << ", viewer " << viewer.processId() << list;
    for (const ProgramWindow& w : seen) {
        if (w.pid != game.processId() && w.pid != viewer.processId()) continue;
        SCOPED_TRACE(w.title.toStdString());
        if (x11) {
            EXPECT_EQ(w.xClass.toStdString(), "Mirelo");
            EXPECT_EQ(w.xInstance.toStdString(),
                      w.pid == game.processId() ? "mirelo" : "mirelo-help");
        } else {
            EXPECT_EQ(w.appId.toStdString(), MIRELO_APP_ID);
        }
    }
    for (QProcess* p : {&game, &viewer}) {
        p->kill();
        p->waitForFinished();
    }
}

TEST(NativeWayland, EveryWindowOfTheGameAndItsHelpViewerHasTheApplicationsId) {
    everyWindowHasTheApplicationsId(false);
}

TEST(XWayland, EveryWindowOfTheGameAndItsHelpViewerHasTheApplicationsClass) {
    everyWindowHasTheApplicationsId(true);
}

// Closed by the desktop, the title window ends the game natively: at once, with status 0 and
// the single-copy lock let go (the game ends on Wayland without Qt's teardown, which can hang).
TEST(NativeWayland, ClosingTheTitleWindowEndsTheGame) {
    Compositor rig;
    RIG_OR_SKIP(rig);
    // A ranking to read: the missing file's message would block the title window's close.
    const QString ranking = rig.workFolder() + QStringLiteral("/Mirelo.Rnk");
    ASSERT_EQ(platform::saveRankingFile(core::Ranking{}, ranking), 0);
    ASSERT_TRUE(rig.handOver(ranking));
    const QProcessEnvironment env = rig.clientEnvironment();
    QProcess game;
    game.setProcessChannelMode(QProcess::MergedChannels);
    rig.start(game, QStringLiteral(MIRELO_GAME_EXE), {}, env);
    ASSERT_TRUE(game.waitForStarted());
    const bool shown = waitForWindows(
        rig,
        [&](const QList<ProgramWindow>& windows) {
            for (const ProgramWindow& w : windows)
                if (w.pid == game.processId() && w.title.startsWith(QLatin1String("Mirelo Ver")))
                    return true;
            return false;
        },
        30000);
    ASSERT_TRUE(shown) << game.readAll().toStdString();
    EXPECT_EQ(rig.run(QStringLiteral("swaymsg"),
                      {QStringLiteral("[pid=%1] kill").arg(game.processId())}),
              0);
    const bool ended = game.waitForFinished(30000);
    if (!ended) {
        game.kill();
        game.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the game did not end: " << game.readAll().toStdString();
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0) << game.readAll().toStdString();
    EXPECT_FALSE(QFile::exists(env.value(QStringLiteral("XDG_RUNTIME_DIR")) +
                               QStringLiteral("/mirelo.lock")));
}

// The pictures an X server shows at `scale` (QT_SCALE_FACTOR under Xvfb), into `dir`.
::testing::AssertionResult x11Shots(int scale, const QString& dir) {
    testing::XvfbServer server;
    if (!server.running()) return ::testing::AssertionFailure() << "no Xvfb here";
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(server.display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    env.insert(QStringLiteral("MIRELO_SHOTS_DIR"), dir);
    env.remove(QStringLiteral("SWAYSOCK"));
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(MIRELO_WAYLAND_CLIENT_PATH),
                 {QStringLiteral("--gtest_filter=Shots.*")});
    if (!client.waitForFinished(kClientTimeoutMs) || client.exitCode() != 0)
        return ::testing::AssertionFailure() << client.readAll().toStdString();
    return ::testing::AssertionSuccess();
}

// Pixel for pixel; on a difference the two pictures are left in the current folder.
void expectSamePictures(const QString& x11Dir, const QString& waylandDir, const char* name,
                        const QString& label) {
    const QImage x11 = QImage(x11Dir + "/" + name).convertToFormat(QImage::Format_RGB32);
    const QImage wl = QImage(waylandDir + "/" + name).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(x11.isNull()) << name;
    ASSERT_FALSE(wl.isNull()) << name;
    ASSERT_EQ(wl.size(), x11.size()) << name;
    int differing = 0;
    for (int y = 0; y < x11.height(); ++y)
        for (int x = 0; x < x11.width(); ++x) differing += x11.pixel(x, y) != wl.pixel(x, y);
    if (differing) {
        x11.save(QStringLiteral("x11-%1-%2").arg(label, QLatin1String(name)));
        wl.save(QStringLiteral("wayland-%1-%2").arg(label, QLatin1String(name)));
    }
    EXPECT_EQ(differing, 0) << name << " " << label.toStdString() << ": see x11-" << label.toStdString()
                            << "-" << name << " and wayland-" << label.toStdString() << "-" << name
                            << " in " << QDir::currentPath().toStdString();
}

void comparePictures(int scale, bool xwayland) {
    const QString label = QStringLiteral("%1%2x").arg(xwayland ? "xwayland-" : "").arg(scale);
    Compositor rig({scale, xwayland});
    RIG_OR_SKIP(rig);
    QTemporaryDir x11Dir;
    ASSERT_TRUE(x11Shots(scale, x11Dir.path()));
    const QString wlDir = rig.workFolder();
    ASSERT_TRUE(runClient(rig, xwayland, QStringLiteral("Shots.*"), wlDir));
    for (const char* name : {"title.png", "game.png"}) expectSamePictures(x11Dir.path(), wlDir, name, label);
}

TEST(Pictures, TheTitleAndGameWindowsAsOnX11AtScale1) { comparePictures(1, false); }
TEST(Pictures, TheTitleAndGameWindowsAsOnX11AtScale2) { comparePictures(2, false); }
TEST(Pictures, TheTitleAndGameWindowsThroughXWaylandAsOnX11) { comparePictures(1, true); }

}  // namespace
}  // namespace mirelo::wayland_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
