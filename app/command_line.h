// The command lines of the game's programs: read before the application exists, so that --help,
// --version and a mistyped option are answered without a display.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/language.h"

namespace mirelo::app {

// What one program accepts besides --help, --help-all, --version and Qt's own options.
struct CommandLineSyntax {
    QString program;  // the name shown in the usage line and by --version
    QString description;
    QList<QCommandLineOption> options;
    // The positional argument the program takes (empty name: it takes none).
    QString positionalName;
    QString positionalDescription;
};

// Reads the arguments (the program name first) into parser, which must be fresh. Returns the
// status the program ends with at once: 0 after --help, --help-all or --version (printed on
// standard output), 2 after an unknown option, a missing value or, for a program that takes no
// positional argument, a stray one (the reason and the usage on standard error). Returns nothing
// when the program is to run. Qt's own options (-platform, -style ...) are let through untouched:
// the application takes them out of argv when it is made.
std::optional<int> readCommandLine(const CommandLineSyntax& syntax, const QStringList& arguments,
                                   QCommandLineParser& parser);

// The status a program ends with when no window system can be reached.
constexpr int kNoDisplayStatus = 1;

// Put in place just before the application is made, dropped once it exists: when Qt cannot reach
// a window system (no display, a display that refuses, a platform it does not have), the program
// ends with kNoDisplayStatus and the one line noDisplayLine gives, instead of Qt's warnings and
// abort (a core dump and the advice to reinstall). Qt's messages while the application is being
// made are held back meanwhile, and go out as usual once it exists.
class NoDisplayGuard {
public:
    explicit NoDisplayGuard(const char* program);
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};

// The line a program without a display ends with: what was tried (DISPLAY and WAYLAND_DISPLAY,
// with their values, and the Qt platforms that `qtMessages`, Qt's warnings, name as failed or
// missing) and what to do.
QByteArray noDisplayLine(const char* program, const QStringList& qtMessages);

// main()'s arguments as text, before an application exists to decode them.
QStringList argumentsOf(int argc, char** argv);

struct StartOptions {
    // Started from the desktop's menu entry: the game works in the per-user data folder.
    bool desktopEntry = false;
    // Every game window of this run writes a recording into this folder (empty: none).
    QString recordFolder;
    // Plays this recording back in the game window instead of a game (empty: play).
    QString replayFile;
    // The language of the texts: --language, else MIRELO_LANGUAGE, else Japanese.
    platform::Language language = platform::kLanguages[0];
};

// The --language option the game and its help viewer take.
QCommandLineOption languageOption();
// The language chosen by that option when parser has it, else by the environment variable
// MIRELO_LANGUAGE, else Japanese: never by the locale. An option that names no language the
// game has gives nothing (the program then ends with status 2); the variable naming none is
// warned about on standard error and Japanese is kept.
std::optional<platform::Language> chosenLanguage(const QCommandLineParser& parser,
                                                 const QCommandLineOption& option,
                                                 const char* program);

// The mirelo program's command line, as readCommandLine answers it; options is filled in when the
// game is to run.
std::optional<int> parseCommandLine(const QStringList& arguments, StartOptions& options);

}  // namespace mirelo::app
