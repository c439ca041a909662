// Shared pieces of the replay tests: a scripted game played in the real game window and recorded,
// the recordings' checks with mirelo-sim, and a replay watched to its end.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "app/app.h"
#include "tests/mainfrm/support.h"
#include "windows/mainfrm.h"
#include "windows/rank.h"

namespace mirelo::replay_test {

using test::pumpFor;
using test::pumpUntil;

// The mirelo program.
QString programPath();
// Writes `text` into the file `name` in `folder`; returns its path.
QString writeFile(const QString& folder, const char* name, const char* text);
// The title window's start button in `app`, with the game window's timer held off: the test
// runs the ticks (`ticks`).
QPointer<windows::MainFrm> startHeldGame(app::App& app);
// `n` ticks of the game window of `app`, each to its end (fewer once the window has gone).
void ticks(app::App& app, int n);
// The .scn files in `folder`, sorted.
QStringList recordingsIn(const QString& folder);
std::string readText(const QString& path);
// `mirelo-sim --verify FILE`: its exit status, and what it printed into `output`.
int verifyWithSim(const QString& file, QString* output);
// The lines after the last "# final state" line, their "# " taken off.
std::string recordedFinalState(const std::string& recording);
// What the game's dump prints now, names as the window shows them.
std::string windowDump(const core::Game& game);

// How a scripted game reaches the window: by synthesized events, or by real key presses.
struct GameInput {
    // A key pressed and released between two ticks (a Qt key, or an X key name for real input).
    std::function<void(windows::MainFrm&, const QString& key)> tap;
    // The Down arrow held down long enough for the keyboard to repeat it, then let go.
    std::function<void(windows::MainFrm&)> holdDown;
    // A message box of the game window has just closed (the keyboard may not come back by itself).
    std::function<void(windows::MainFrm&)> afterBox;
    // The pause item's shortcut.
    std::function<void(windows::MainFrm&)> pauseKey;
    // Keys inside a pause of a tick; `caption` when it is a caption's pause.
    std::function<void(windows::MainFrm&, bool caption)> insideWait;
    // The name typed into the hi-score window's box, and the box confirmed.
    std::function<void(windows::Rank&)> typeName;
};

// What the scripted game did.
struct PlayedGame {
    QString recording;  // the file written
    int blastWaitsWithKeys = 0;
    int captionWaitsWithKeys = 0;
    bool sawPause = false;
    bool nameEntry = false;
};

// Plays one whole game in `app`'s game window from seed 127: arrows, a start over, a held Down
// and a level change before the first tile spawns (so the game goes on as the seed alone would
// have it), the pause item, the sound switch, keys inside blasts' pauses and inside captions,
// to the end and the name entry. The test drives the ticks (the window's timer is held off), so
// where every key falls among the ticks is the script's, except inside the pauses.
PlayedGame playScriptedGame(app::App& app, const GameInput& input, int waitMs);

// What every scripted game must show: the pause seen, keys inside two blasts' pauses and one
// caption, the name entry, one recording in `folder`, and `mirelo-sim --verify` passing on it.
// Returns the recording's text.
std::string checkScriptedRecording(const PlayedGame& played, const QString& folder);

// The game window of `app` plays `file` to its end with a fast clock; `onNameEntry` sees the
// replay's name entry before it is closed. Returns false when the replay could not start.
bool watchReplay(app::App& app, const QString& file,
                 const std::function<void(windows::Rank&)>& onNameEntry);

}  // namespace mirelo::replay_test
