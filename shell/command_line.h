// The mirelo program's command line: what it was asked to do when it started.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mirelo::shell {

struct StartOptions {
    // Started from the desktop's menu entry: the game works in the per-user data folder.
    bool desktopEntry = false;
    // Every game window of this run writes a recording into this folder (empty: none).
    QString recordFolder;
    // Plays this recording back in the game window instead of a game (empty: play).
    QString replayFile;
};

// Reads the arguments (the program name first). Returns the status the program ends with at
// once: 0 after --help or --version (printed on standard output), 2 after an unknown option or
// a stray argument (the usage on standard error). Returns nothing when the game is to run.
std::optional<int> parseCommandLine(const QStringList& arguments, StartOptions& options);

}  // namespace mirelo::shell
