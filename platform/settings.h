// The player's options, kept between runs in $XDG_CONFIG_HOME/mirelo/mirelo.conf.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

namespace mirelo::platform {

// What the player may bind a key to.
enum class KeyAction : int { Left = 0, Right = 1, Swap = 2, Pause = 3 };
inline constexpr int kKeyActionCount = 4;

// One key the player chose, by physical key: the platform's key code (the X or xkb keycode,
// which stays with the key whatever the layout or modifiers make of it) where the platform gives
// one, otherwise Qt's key. Neither set: the game's own keys for that action.
struct KeyBinding {
    quint32 scanCode = 0;
    int key = 0;
    QString label;  // what the options window shows for it
    bool isDefault() const { return scanCode == 0 && key == 0; }
    bool operator==(const KeyBinding&) const = default;
};

// Every option is off and every key the game's own unless the player chose otherwise.
struct Options {
    bool colourMarks = false;       // a shape of each colour on drops, flasks and specials
    bool highContrast = false;      // texts on coloured fields in colours that read at 4.5:1
    bool pauseOnFocusLoss = false;  // another program taking the keyboard pauses the game
    bool showPaused = false;        // "一時停止" over the board while the game is paused
    std::array<KeyBinding, kKeyActionCount> keys{};
    const KeyBinding& binding(KeyAction a) const { return keys[static_cast<size_t>(a)]; }
    KeyBinding& binding(KeyAction a) { return keys[static_cast<size_t>(a)]; }
    bool operator==(const Options&) const = default;
};

// The layout of the file this build writes; a file of a later one is not read.
inline constexpr int kSettingsVersion = 1;

// $XDG_CONFIG_HOME/mirelo/mirelo.conf (~/.config/mirelo/mirelo.conf); empty when neither an
// absolute XDG_CONFIG_HOME nor an absolute HOME is set.
QString settingsFilePath();

struct SettingsRead {
    Options options;  // the defaults whenever `problem` is set
    QString problem;  // empty when the file was read, or when there is none yet
};
// Reads the file at `path`. A file that cannot be read, is damaged or was written by a later
// version gives the defaults and says why.
SettingsRead readSettings(const QString& path);
// Writes the options whole or not at all: into a new file beside `path`, then renamed over it.
// False with the reason when the file could not be written; the old file is then untouched.
bool writeSettings(const QString& path, const Options& options, QString* error = nullptr);

// The program's options: read once at start, changed by the options window.
class OptionsStore : public QObject {
    Q_OBJECT
public:
    const Options& options() const { return options_; }
    // Reads `path` (settingsFilePath() when empty); a problem is said in one line on standard
    // error and the defaults are used.
    void load(const QString& path = {});
    // Takes the new options at once and writes them; false with the reason when the write
    // failed (the options still hold for this run).
    bool change(const Options& options, QString* error = nullptr);
    // For tests: options without a file.
    void setWithoutSaving(const Options& options);
    QString path() const { return path_; }

signals:
    void changed();

private:
    Options options_;
    QString path_;
};

OptionsStore& programOptions();

}  // namespace mirelo::platform
