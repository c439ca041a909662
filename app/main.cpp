// The mirelo program: the application, its language and fonts, the single-copy lock, then the
// title window.
#include <QApplication>
#include <optional>

#include "mirelo_version.h"
#include "app/app.h"
#include "app/command_line.h"
#include "platform/desktop.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "windows/window_routines.h"

int main(int argc, char* argv[]) {
    // Read before the application is made: --help and --version need no display.
    mirelo::app::StartOptions options;
    if (const auto status =
            mirelo::app::parseCommandLine(mirelo::app::argumentsOf(argc, argv), options))
        return *status;
    std::optional<mirelo::app::NoDisplayGuard> noDisplay(std::in_place, "mirelo");
    mirelo::platform::setProgramLanguage(options.language);
    mirelo::platform::beforeApplication();
    QApplication application(argc, argv);
    noDisplay.reset();
    mirelo::platform::afterApplication();
    mirelo::platform::installTranslations(
        options.language, mirelo::platform::ProgramFiles::running().translationsFolder());
    mirelo::windows::installFontSubstitutions();
    QApplication::setApplicationName(QStringLiteral("Mirelo"));
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRELO_APP_ID));
    mirelo::platform::setStartedFromDesktopEntry(options.desktopEntry);
    // The player's options; a file that cannot be used is said on standard error.
    mirelo::platform::programOptions().load();
    // Decoding the icon would look through every image plugin first: after the first frame.
    mirelo::platform::afterFirstPaint(
        [] { QApplication::setWindowIcon(mirelo::platform::applicationIcon()); });
    const bool replay = !options.replayFile.isEmpty();
    if (!replay) mirelo::platform::takeInstanceLockOnceDrawn();

    mirelo::app::App app;
    app.setRecordFolder(options.recordFolder);
    // A replay that cannot be played says so; the program ends with status 2 at the answer.
    if (!replay && options.desktopEntry && mirelo::platform::playerDataFolder().isEmpty())
        app.refuseWithoutDataFolder();
    else if (!replay)
        app.start();
    else
        app.startReplay(options.replayFile);
    const int code = QApplication::exec();
    app.finish();
    // The ranking is written by now: where Qt's teardown can hang, the game ends here.
    if (mirelo::platform::teardownCanHang()) app.endAtOnce(code);
    return code;
}
