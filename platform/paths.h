// Where the program finds its own files and keeps the player's: every path the game uses.
// The platform layer (paths, files, sound, help launch, single copy, signals): uses the core and
// Qt Core and Gui, never the windows.
#pragma once

#include <QString>

namespace mirelo::platform {

// The folder that holds the program file, always ending in exactly one separator.
QString AppFolder();
// The same for a given folder path (the program's folder, or a test's).
QString withTrailingSeparator(const QString& folder);

// The folder of the catalogues of the texts, beside the help.
inline constexpr char kTranslationsFolderName[] = "translations";
inline constexpr char kHelpViewerName[] = "mirelo-help";
inline constexpr char kSoundModuleName[] = "mirelo-sound.so";

// The installed tree's folders relative to the program's folder, as the install rules lay them
// out ("../share/mirelo" and so on).
struct InstalledLayout {
    const char* data;    // the help and the empty ranking
    const char* module;  // the sound module
    const char* viewer;  // the help viewer
};
extern const InstalledLayout kInstalledLayout;

// The program's own files, found from the folder of the running program file, never from a path
// fixed when it was built. Two layouts: an installed tree under any prefix (the program in bin/,
// its data in share/mirelo/, the sound module in lib/.../mirelo/, the help viewer in
// libexec/mirelo/, as the install rules lay them out), or everything beside the program (the
// build folder). The installed layout is the one whose data folder exists.
class ProgramFiles {
public:
    // The files of a program lying in `programFolder` (tests); running() is the game's own.
    explicit ProgramFiles(const QString& programFolder);
    static const ProgramFiles& running();

    bool installed() const { return installed_; }
    // The folder of the program file, ending in exactly one separator (AppFolder()).
    QString programFolder() const { return programFolder_; }
    QString helpFile() const;     // the help of the game's language, "Mirelo.hlp" in Japanese
    QString translationsFolder() const;  // "translations/" beside the help
    QString helpViewer() const;   // mirelo-help
    QString soundModule() const;  // mirelo-sound.so
    // The empty ranking an installed game ships, copied into a new per-user data folder; empty
    // when there is none (the build folder).
    QString initialRanking() const;
    // The folder the settings menu reads "BackPic.bmp" from: the program's folder in the build
    // folder; for an installed game, whose folder the player does not own, the per-user data
    // folder.
    QString backgroundFolder() const;

private:
    QString programFolder_;
    QString dataFolder_;  // share/mirelo of an installed tree, ending in a separator
    bool installed_ = false;
};

// The per-user data folder, $XDG_DATA_HOME/mirelo (~/.local/share/mirelo), ending in a separator.
// Empty when there is none: no absolute XDG_DATA_HOME and no absolute HOME.
QString playerDataFolder();

// Where the player's files go for this run. Started from a shell the ranking file stays in the
// working folder; started from the menu entry (--desktop-entry) it goes into the per-user data
// folder, which is then made ready at once (see preparePlayerDataFolder); without a data folder
// nothing is made (the program says so and ends, app/app.h).
void setStartedFromDesktopEntry(bool fromMenu);
bool startedFromDesktopEntry();
// "Mirelo.Rnk": the bare name (the working folder at each use), or its path in the data folder.
QString rankingFilePath();

// Creates `folder` (with its parents) when it is missing and, when it holds no ranking file,
// copies `initialRanking` there so that the first start reads an empty ranking rather than
// reporting a missing file. Returns false when the folder cannot be made.
bool preparePlayerDataFolder(const QString& folder, const QString& initialRanking);

}  // namespace mirelo::platform
