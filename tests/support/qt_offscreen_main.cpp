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

#include "platform/wayland_frames.h"
#include "platform/platform_name.h"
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
    QTemporaryDir* runtime = nullptr;
    if (!child) {
        static QTemporaryDir folder;
        runtime = &folder;
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    mirelo::platform::guardWaylandFrames();
    mirelo::windows::installFontSubstitutions();
    if (child) return child->run(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Qt 6.4's Wayland platform can hang for ever in its own teardown: its event thread may quit
    // holding a read it was prepared for, and the frame thread then waits in
    // wl_display_read_events() for that read while the teardown waits for the frame thread. On
    // Wayland the verdict is final here: the program ends without that teardown.
    if (mirelo::platform::onWayland()) {
        if (runtime) runtime->remove();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
