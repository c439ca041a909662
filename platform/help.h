// The help contents: starts the help viewer on "Mirelo.hlp", without waiting.
#pragma once

#include <QString>
#include <QStringList>

namespace mirelo::platform {

// The viewer program and its argument vector for a help file path. The viewer is the program's
// own mirelo-help (ProgramFiles) unless MIRELO_HELP_VIEWER names another.
QString helpViewerProgram();
// The environment variable that names another viewer program (a path, or a name on PATH).
inline constexpr char kHelpViewerVariable[] = "MIRELO_HELP_VIEWER";
// The full path of "Mirelo.hlp" in `folder`.
QString helpFilePath(const QString& folder);
// The viewer's argument vector: the help file's path, as one argument whatever it holds.
QStringList helpViewerArguments(const QString& helpFile);
// Starts the viewer on `helpFile` without waiting. On failure returns false and, when `whyNot`
// is given, puts the reason there in words for the player.
bool startHelpViewer(const QString& helpFile, QString* whyNot = nullptr);
// The text of the message box shown when the viewer cannot be started.
QString helpFailureText(const QString& whyNot);

}  // namespace mirelo::platform
