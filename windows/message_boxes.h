// The message boxes of the program's file, picture and help failures.
#pragma once

#include <QString>

#include "core/game.h"

class QWidget;

namespace mirelo::shell {

// The error message for `number` in a message box with OK only and the caption "Mirelo".
// Returns when dismissed.
void showErrorMessage(QWidget* parent, int number);
// The message for a failed background load: the notice for a missing file, else the error
// message.
void showBackgroundError(QWidget* parent, int error);
// Starts the help viewer on the program's "Mirelo.hlp" (platform/help.h); when it cannot be
// started, a message box says so. Returns whether it started.
bool openHelpContents(QWidget* parent);
// openHelpContents for any help file: the message box on failure included.
bool openHelpFile(QWidget* parent, const QString& helpFile);
// The title window's load and close of the program's ranking file, with the error message shown
// on failure.
void loadRanking(Ranking& ranking, QWidget* parent);
void saveRanking(Ranking& ranking, QWidget* parent);

}  // namespace mirelo::shell
