// The message boxes of the program's file, picture and help failures.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

#include "core/game.h"

class QWidget;

namespace mirelo::windows {

// Runs with the button the player chose (QMessageBox::StandardButton).
using Answered = std::function<void(int button)>;

// Opens a message box with the caption "Mirelo", modal to the whole program, and returns at
// once; `answered` runs once it has been dismissed. The box deletes itself afterwards.
// A box over `parent` is its child and goes with it. With `outlivesOwner` the box is no child
// of `owner` but stands centred over it as a child would, and stays until answered even when
// the owner goes first (the game can end under the game window's boxes).
QMessageBox* openMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                         QMessageBox::StandardButtons buttons, Answered answered = {});
QMessageBox* openMessageOver(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                             QMessageBox::StandardButtons buttons, Answered answered = {});

// The error message for `number` in a message box with OK only; returns at once, `answered`
// runs once it has been dismissed.
void showErrorMessage(QWidget* parent, int number, std::function<void()> answered = {});
// The same for a failure of the ranking file at `path`: in English the box also names the file
// and says what the player can do (platform/errors.h).
void showRankingError(QWidget* parent, int number, const QString& path,
                      std::function<void()> answered = {});
// The message for a failed background load: the notice for a missing file, else the error
// message. Stands over the game window and outlives it.
void showBackgroundError(QWidget* window, int error);
// Starts the help viewer on the program's "Mirelo.hlp" (platform/help.h); when it cannot be
// started, a message box says so. Returns whether it started.
bool openHelpContents(QWidget* parent);
// openHelpContents for any help file: the message box on failure included.
bool openHelpFile(QWidget* parent, const QString& helpFile);

// The title window's load and close of the program's ranking file, with the error message shown
// on failure. A save that meets the ranking locked by another program says so once, keeps what
// it could not write beside the file (platform/ranking_file.h) and is tried again on a timer
// until the lock comes free. `answered` runs once the message (if any) has been dismissed, at
// once when there is none. Returns the save's result.
void loadRanking(core::Ranking& ranking, QWidget* parent);
int saveRanking(core::Ranking& ranking, QWidget* parent, std::function<void()> answered = {});
// As saveRanking, without any message box (nobody may be there to answer it).
int saveRankingQuietly(core::Ranking& ranking);
// A save is waiting for the lock to come free.
bool rankingSaveWaiting();
// No more tries for `ranking` (it goes away); what could not be written stays kept beside the
// file for the next start.
void stopRankingRetries();

}  // namespace mirelo::windows
