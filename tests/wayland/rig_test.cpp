// The Wayland rig: a headless sway of the test's own, the game's client tests run inside it
// natively and through XWayland, and the windows' pictures compared with X11's at scale 1 and 2.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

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

// Disabled: the game plays and records natively (the keypad too), but the hi-score entry window
// that opens as the game window closes does not get the keyboard on sway, not even when focused
// through swaymsg; run with --gtest_also_run_disabled_tests.
TEST(NativeWayland, DISABLED_AGameWithTheKeypadNumLockOnAndOffAndTheArrowsRecordsAndVerifies) {
    Compositor rig;
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, false, QStringLiteral("Played.*")));
}

TEST(NativeWayland, TheLevelQuestionAndAMessageBoxStayAboveTheirParent) {
    Compositor rig;
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, false, QStringLiteral("Modal.*")));
}

// Disabled with the native one above (the same script).
TEST(XWayland, DISABLED_AGameWithTheKeypadAndTheArrowsRecordsAndVerifies) {
    Compositor rig({1, true});
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, true, QStringLiteral("Played.*")));
}

// Disabled: under XWayland the box gets neither the keyboard nor the top place back from sway
// after its parent has been focused.
TEST(XWayland, DISABLED_TheLevelQuestionAndAMessageBoxStayAboveTheirParent) {
    Compositor rig({1, true});
    RIG_OR_SKIP(rig);
    EXPECT_TRUE(runClient(rig, true, QStringLiteral("Modal.*")));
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
