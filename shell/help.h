// The help contents: starts the help viewer on "Mirelo.hlp" beside the program, without waiting.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace mirelo::shell {

// The viewer program and its argument vector for a help file path. The viewer is mirelo-help
// beside the program unless MIRELO_HELP_VIEWER names another.
QString helpViewerProgram();
// Starts the viewer with the full path of "Mirelo.hlp" in AppFolder() as its one argument
// (never through a shell). When it cannot be started, a message box says so. Returns whether
// it started.
bool openHelpContents(QWidget* parent);

}  // namespace mirelo::shell
