// mirelo-help: shows the help file named by its one argument in a window of its own.
#include <QApplication>
#include <QStringList>

#include "tools/mirelo-help/help_viewer.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirelo-help"));

    // Qt has taken its own options out; what is left is the file to show.
    const QStringList files = QApplication::arguments().mid(1);
    mirelo::help::HelpViewer viewer;
    if (files.size() == 1)
        viewer.openFile(files.front());
    else
        viewer.showArgumentProblem(static_cast<int>(files.size()));
    viewer.showAndActivate();
    return QApplication::exec();
}
