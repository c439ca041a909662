// Runs the screenshot tests on an X server of their own, started on a free display.
// The screen is large enough for the game window at 3x.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

#include "tests/support/xvfb_server.h"
#include "xvfb_support.h"

namespace mirelo::test {
bool gHaveDisplay = false;
}

int main(int argc, char** argv) {
    // The 2x copy: already on the display its parent started.
    if (argc > 1 && std::strcmp(argv[1], mirelo::test::kScaledChildArg) == 0) {
        QApplication app(argc, argv);
        return mirelo::test::runScaledChild(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    static QTemporaryDir* runtime = new QTemporaryDir;
    std::atexit([] { delete runtime; });
    QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");

    mirelo::testing::XvfbServer server;
    if (server.running()) {
        qputenv("DISPLAY", ":" + QByteArray::number(server.display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        mirelo::test::gHaveDisplay = true;
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // the tests skip themselves
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    server.stop();
    return result;
}
