// mirelo-help: shows the help file named by its one argument in a window of its own.
#include <QApplication>
#include <QStringList>
#include <optional>

#include "app/command_line.h"
#include "tools/mirelo-help/help_viewer.h"

int main(int argc, char* argv[]) {
    // Read before the application is made: --help and --version need no display.
    const mirelo::shell::CommandLineSyntax syntax{
        QStringLiteral("mirelo-help"),
        QStringLiteral("Shows Mirelo's help file in a window of its own."),
        {},
        QStringLiteral("file"),
        QStringLiteral("The help file to show.")};
    QCommandLineParser parser;
    if (const auto status =
            mirelo::shell::readCommandLine(syntax, mirelo::shell::argumentsOf(argc, argv), parser))
        return *status;
    std::optional<mirelo::shell::NoDisplayGuard> noDisplay(std::in_place, "mirelo-help");
    QApplication app(argc, argv);
    noDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("mirelo-help"));

    // Qt's own options are known to the parser: what is left is the file to show.
    const QStringList files = parser.positionalArguments();
    mirelo::help::HelpViewer viewer;
    if (files.size() == 1)
        viewer.openFile(files.front());
    else
        viewer.showArgumentProblem(static_cast<int>(files.size()));
    viewer.showAndActivate();
    return QApplication::exec();
}
