// Shared main of the Qt test binaries: the offscreen platform unless one is set, a private lock
// folder, the application with the game's fonts, then the tests (or a child mode).
#include "tests/support/qt_offscreen_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/desktop.h"
#include "windows/window_routines.h"

namespace mirelo::testing {
namespace {

struct Mode {
    const char* flag;
    ChildMode::Run run;
    bool withApplication;
};
std::vector<Mode>& modes() {
    static std::vector<Mode> all;
    return all;
}

const Mode* childMode(int argc, char** argv) {
    if (argc < 2) return nullptr;
    for (const Mode& mode : modes())
        if (std::strcmp(argv[1], mode.flag) == 0) return &mode;
    return nullptr;
}

}  // namespace

ChildMode::ChildMode(const char* flag, Run run, bool withApplication) {
    modes().push_back({flag, run, withApplication});
}

}  // namespace mirelo::testing

int main(int argc, char** argv) {
    const mirelo::testing::Mode* child = mirelo::testing::childMode(argc, argv);
    if (child && !child->withApplication) return child->run(argc, argv);

    // Before the application: without a display the xcb platform would abort the binary.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The single-copy lock of the tests stays apart from a game the user runs. Static, so that
    // the folder outlives the lock file taken inside it.
    static QTemporaryDir* runtime = nullptr;
    if (!child) {
        static QTemporaryDir folder;
        runtime = &folder;
        // Ended without teardown, the folder's destructor would not remove it.
        mirelo::platform::runBeforeEndWithoutTeardown([] { runtime->remove(); });
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    }
    mirelo::platform::beforeApplication();
    QApplication app(argc, argv);
    mirelo::platform::afterApplication();
    mirelo::windows::installFontSubstitutions();
    if (child) return child->run(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // The verdict is final here: where Qt's teardown can hang, the program ends without it.
    if (mirelo::platform::teardownCanHang()) mirelo::platform::endWithoutTeardown(status);
    return status;
}
