// What the game window asks of the rest of the program: the other windows, help, and the end.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace mirelo::windows {

class ShellServices {
public:
    virtual ~ShellServices() = default;
    // The hi-score window in view mode, not modal (the game menu's hi-score item).
    virtual void showRankView() = 0;
    // RankIn's name entry: the hi-score window in entry mode on `row`, modal. Returns at once;
    // `closed` runs once the player has closed it (the name stored and written).
    virtual void openRankEntry(int row, std::function<void()> closed) = 0;
    // A replay's name entry: as openRankEntry, the box showing `typed` (UTF-8; its own text when
    // there is none) and not editable.
    virtual void openRecordedNameEntry(int row, const std::optional<std::string>& typed,
                                       std::function<void()> closed) {
        (void)typed;
        openRankEntry(row, std::move(closed));
    }
    // The version window, not modal; shown again it only comes to the front.
    virtual void showVersion() = 0;
    // The help contents: starts the help viewer without waiting for it.
    virtual void openHelp() = 0;
    // The settings menu's recording item: a recording chosen in a file dialog is watched in
    // place of the game, which ends; a normal game window follows the replay.
    virtual void openRecording() {}
    // The game menu's end item: ends the program at once.
    virtual void endProgram() = 0;
    // The game window has been unloaded (game over or closed by the user).
    virtual void gameWindowClosed() = 0;
};

}  // namespace mirelo::windows
