// Test main of the dialogs: an offscreen application with the game's fonts, a private lock folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "shell/window_routines.h"
#include "support.h"

namespace mirelo::testing {
ScratchFolder::ScratchFolder() : previous_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
}
ScratchFolder::~ScratchFolder() {
    QDir::setCurrent(previous_);
}
}  // namespace mirelo::testing

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The single-copy lock of this test process stays apart from a game the user runs.
    // Static, so that it outlives the lock file taken inside it.
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    mirelo::shell::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
