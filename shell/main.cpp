// The mirelo program: the application, the fonts, the single-copy lock, then the title window.
#include <QApplication>

#include "mirelo_version.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/resources.h"
#include "shell/single_instance.h"
#include "shell/window_routines.h"

// Runs straight through with two early exits: a status from the command line, before any lock is
// taken, and 2 when a replay cannot start, which skips both the event loop and finish().
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    mirelo::shell::installFontSubstitutions();
    QApplication::setApplicationName(QStringLiteral("Mirelo"));
    QApplication::setApplicationVersion(QStringLiteral(MIRELO_VERSION_STRING));
    mirelo::shell::StartOptions options;
    if (const auto status = mirelo::shell::parseCommandLine(QApplication::arguments(), options))
        return *status;
    QApplication::setWindowIcon(mirelo::shell::applicationIcon());
    const bool replay = !options.replayFile.isEmpty();
    // The outcome is not looked at here: a copy that finds the lock held still starts, and
    // holdsInstanceLock tries again when asked.
    if (!replay) mirelo::shell::takeInstanceLockAtStart();

    mirelo::shell::App app;
    app.setRecordFolder(options.recordFolder);
    if (!replay)
        app.start();
    else if (!app.startReplay(options.replayFile))
        return 2;
    const int code = QApplication::exec();
    app.finish();
    return code;
}
