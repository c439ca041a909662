// The help contents: starts the help viewer on "Mirelo.hlp", without waiting.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace mirelo::shell {

// The viewer program and its argument vector for a help file path. The viewer is the program's
// own mirelo-help (ProgramFiles) unless MIRELO_HELP_VIEWER names another.
QString helpViewerProgram();
// Starts the viewer with the full path of the program's "Mirelo.hlp" as its one argument
// (never through a shell). When it cannot be started, a message box says so. Returns whether
// it started.
bool openHelpContents(QWidget* parent);

// The environment variable that names another viewer program (a path, or a name on PATH).
inline constexpr char kHelpViewerVariable[] = "MIRELO_HELP_VIEWER";
// The full path of "Mirelo.hlp" in `folder`.
QString helpFilePath(const QString& folder);
// The viewer's argument vector: the help file's path, as one argument whatever it holds.
QStringList helpViewerArguments(const QString& helpFile);
// Starts the viewer on `helpFile` without waiting. On failure returns false and, when `whyNot`
// is given, puts the reason there in words for the player.
bool startHelpViewer(const QString& helpFile, QString* whyNot = nullptr);
// openHelpContents for any help file: the message box on failure included.
bool openHelpFile(QWidget* parent, const QString& helpFile);
// The text of the message box shown when the viewer cannot be started.
QString helpFailureText(const QString& whyNot);

}  // namespace mirelo::shell
