// Runs the game window's tests under the offscreen platform, with a runtime folder of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

#include "instance_child.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The copies started by the second-instance test.
    if (argc > 1 && std::strncmp(argv[1], "--child-", 8) == 0)
        return mirelo::test::runChild(argc, argv);

    // The lock file lives in the runtime folder: every test process gets one of its own.
    // It outlives the lock, which is let go when the program's statics go.
    static QTemporaryDir* runtime = new QTemporaryDir;
    std::atexit([] { delete runtime; });
    QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
