// mirelo-help: shows the help file named by its one argument in a window of its own.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <optional>

#include "mirelo_version.h"
#include "app/command_line.h"
#include "platform/desktop.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "tools/mirelo-help/help_viewer.h"
#include "tools/mirelo-help/single_viewer.h"

int main(int argc, char* argv[]) {
    // Read before the application is made: --help and --version need no display.
    const mirelo::app::CommandLineSyntax syntax{
        QStringLiteral("mirelo-help"),
        QStringLiteral("Shows Mirelo's help file in a window of its own."),
        {mirelo::app::languageOption()},
        QStringLiteral("file"),
        QStringLiteral("The help file to show.")};
    QCommandLineParser parser;
    if (const auto status =
            mirelo::app::readCommandLine(syntax, mirelo::app::argumentsOf(argc, argv), parser))
        return *status;
    const auto language =
        mirelo::app::chosenLanguage(parser, mirelo::app::languageOption(), "mirelo-help");
    if (!language) return 2;
    std::optional<mirelo::app::NoDisplayGuard> noDisplay(std::in_place, "mirelo-help");
    mirelo::platform::beforeApplication();
    QApplication app(argc, argv);
    noDisplay.reset();
    mirelo::platform::afterApplication();
    // The game's own: the desktop ties the viewer's window to the game's menu entry (the
    // Wayland app id, and the X class that the entry's StartupWMClass names).
    QApplication::setApplicationName(QStringLiteral("Mirelo"));
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRELO_APP_ID));

    // Qt's own options are known to the parser: what is left is the file to show.
    const QStringList files = parser.positionalArguments();
    // The catalogues lie beside the help files, in the build folder as in the installed tree.
    const QString helpFolder = files.size() == 1 ? QFileInfo(files.front()).absolutePath()
                                                 : QCoreApplication::applicationDirPath();
    mirelo::platform::installTranslations(
        *language,
        QDir(helpFolder).filePath(QLatin1String(mirelo::platform::kTranslationsFolderName)));
    // A second F1 in the game raises the viewer already open instead of opening another.
    if (files.size() == 1 &&
        mirelo::tools::help::SingleViewer::handOver(QFileInfo(files.front()).absoluteFilePath()))
        return 0;
    mirelo::tools::help::HelpViewer viewer;
    mirelo::tools::help::SingleViewer single;
    if (files.size() == 1) {
        viewer.openFile(files.front());
        single.listen(viewer);
    } else {
        viewer.showArgumentProblem(static_cast<int>(files.size()));
    }
    viewer.showAndActivate();
    const int code = QApplication::exec();
    // The viewer keeps nothing: where Qt's teardown can hang, it ends here.
    if (mirelo::platform::teardownCanHang()) mirelo::platform::endWithoutTeardown(code);
    return code;
}
