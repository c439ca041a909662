// The other copies in the second-instance test, started as separate processes of the test binary.
#include "instance_child.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "platform/single_instance.h"
#include "support.h"

namespace mirelo::test {

using namespace core;

namespace {
// The text of the line is dropped. End of input ends the wait as well, so a child whose parent has
// gone does not hang here.
void waitForLine() {
    char buffer[16];
    (void)std::fgets(buffer, sizeof buffer, stdin);
}

// Whether the lock file lies in the runtime folder.
bool lockFileThere() {
    return QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                             QStringLiteral("/mirelo.lock"));
}

int runDrawn() {
    platform::takeInstanceLockOnceDrawn();
    std::printf("before=%d\n", lockFileThere() ? 1 : 0);
    QWidget window;
    window.resize(100, 100);
    window.show();
    pumpUntil(lockFileThere, 2000);
    std::printf("after=%d\n", lockFileThere() ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

}  // namespace

// argv[1] must be present. A name that is neither the drawn nor the hold one runs as the game
// child.
int runChild(int argc, char** argv) {
    QApplication app(argc, argv);
    // The drawn child has to leave before takeInstanceLockAtStart, or its "before" reading would
    // already see the lock file.
    if (std::strcmp(argv[1], kChildDrawn) == 0) return runDrawn();
    platform::takeInstanceLockAtStart();
    if (std::strcmp(argv[1], kChildHold) == 0) {
        std::printf("%s\n", platform::holdsInstanceLock() ? "held" : "busy");
        std::fflush(stdout);
        char buffer[16];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
        }
        return 0;
    }
    std::printf("ready\n");
    // Output to a pipe stays in a buffer: without this flush the parent could wait for "ready"
    // while this process waits for the parent's line.
    std::fflush(stdout);
    waitForLine();
    Game game;
    FakeServices services;
    BoxAnswerer answerer(QMessageBox::Ok);
    auto* frm = new windows::MainFrm(game, services);
    const bool loaded = frm->load();
    const SeenBox& box = answerer.box();
    std::printf("load=%d box=%d icon=%d buttons=%d caption=%s text=%s\n", loaded ? 1 : 0,
                box.seen ? 1 : 0, static_cast<int>(box.icon), static_cast<int>(box.buttons.toInt()),
                box.caption.toUtf8().constData(), box.text.toUtf8().constData());
    std::fflush(stdout);
    // Deleted by hand while the game and services it was built on still exist.
    delete frm;
    return 0;
}

}  // namespace mirelo::test
