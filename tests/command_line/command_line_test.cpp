// The command lines of mirelo and mirelo-help, run as a player runs them: with no display at all,
// so that --help, --version and a mistyped option are answered before any window system is needed.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "mirelo_version.h"

namespace mirelo::app {

using namespace platform;
namespace {

constexpr int kRunTimeoutMs = 60000;
// The program crashed (an abort, with a core dump).
constexpr int kAborted = -1;
// No window system could be reached: the program says so in one line and ends.
constexpr int kNoDisplay = 1;

struct Outcome {
    int status = 0;
    QString out;
    QString err;
};

// Runs program with no display, no platform chosen and a private runtime folder, in an empty
// working folder; `set` ("NAME=value" or nothing) is put into its environment.
Outcome run(const char* program, const QStringList& args, const char* set = nullptr) {
    QTemporaryDir work;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MIRELO_RECORD"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (set) {
        const QString assignment = QString::fromUtf8(set);
        env.insert(assignment.section(QLatin1Char('='), 0, 0),
                   assignment.section(QLatin1Char('='), 1));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.start(QString::fromLocal8Bit(program), args);
    Outcome r;
    if (!p.waitForStarted(kRunTimeoutMs) || !p.waitForFinished(kRunTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.status = -2;
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.status = p.exitStatus() == QProcess::CrashExit ? kAborted : p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

struct Case {
    const char* program;
    QStringList args;
    int status;
    const char* out;               // what standard output holds (nullptr: nothing)
    const char* err;               // what standard error holds (nullptr: nothing)
    const char* notOut = nullptr;  // what standard output must not hold
    const char* set = nullptr;     // "NAME=value" in the environment
};

const QString kVersion = QStringLiteral(MIRELO_VERSION_STRING);

TEST(ProgramCommandLine, AnsweredWithoutADisplay) {
    const char* game = MIRELO_GAME_EXE;
    const char* viewer = MIRELO_HELP_VIEWER_EXE;
    const Case cases[] = {
        {game, {"--help"}, 0, "Usage: mirelo [options]\n", nullptr, "-platform"},
        {game, {"-h"}, 0, "--desktop-entry", nullptr, "-platform"},
        {game, {"--help-all"}, 0, "--platform <name>", nullptr},
        {game, {"--version"}, 0, "mirelo " MIRELO_VERSION_STRING "\n", nullptr},
        {game, {"-v"}, 0, "mirelo " MIRELO_VERSION_STRING "\n", nullptr},
        {game, {"--no-such"}, 2, nullptr, "Unknown option 'no-such'.\nUsage: mirelo [options]"},
        {game, {"-x"}, 2, nullptr, "Unknown option 'x'."},
        // One dash is a run of one-letter switches, as in every program of the game.
        {game, {"-hv"}, 0, "Usage: mirelo [options]\n", nullptr},
        {game, {"-vx"}, 2, nullptr, "Unknown option 'x'."},
        {game, {"-desktop-entry"}, 2, nullptr, "Unknown options: d, e, s,"},
        {game, {"Mirelo.Rnk"}, 2, nullptr, "Unexpected argument 'Mirelo.Rnk'.\nUsage: mirelo"},
        {game, {"--record"}, 2, nullptr, "Missing value after '--record'."},
        {game, {"-platform"}, 2, nullptr, "Missing value after '--platform'."},
        {game,
         {"--platform=offscreen", "-style=fusion", "-v"},
         0,
         "mirelo " MIRELO_VERSION_STRING,
         nullptr},
        // Qt's own options are let through, with or without their values.
        {game,
         {"-platform", "offscreen", "--version"},
         0,
         "mirelo " MIRELO_VERSION_STRING,
         nullptr},
        {game, {"-style", "fusion", "-reverse", "--help"}, 0, "Usage: mirelo", nullptr},
        {game, {"--no-such", "-platform", "offscreen"}, 2, nullptr, "Unknown option 'no-such'."},
        // ... and reach Qt: it is Qt that refuses a platform it does not have, and the game that
        // ends plainly, without an abort or Qt's advice to reinstall it.
        {game,
         {"-platform", "nosuchplatform"},
         kNoDisplay,
         nullptr,
         "mirelo: cannot open a display (DISPLAY is unset, WAYLAND_DISPLAY is unset; Qt has no "
         "nosuchplatform platform): choose xcb (X11) or wayland with -platform or "
         "QT_QPA_PLATFORM\n"},
        // Started where there is no display (a text console, ssh without X forwarding).
        {game,
         {},
         kNoDisplay,
         nullptr,
         "mirelo: cannot open a display (DISPLAY is unset, WAYLAND_DISPLAY is unset; tried Qt's "
         "xcb platform): start it in a desktop session (X11 or Wayland), or set DISPLAY or "
         "WAYLAND_DISPLAY to a running display\n"},
        {game, {"--replay", "game.scn"}, kNoDisplay, nullptr, "mirelo: cannot open a display"},
        // An empty name is no recording; before, it started a normal game.
        {game, {"--replay", ""}, 2, nullptr, "mirelo: --replay needs the name of a recording\n"},
        {game, {"--replay="}, 2, nullptr, "mirelo: --replay needs the name of a recording\n"},
        // A display named that is not there: the X server's, and the Wayland compositor's, which
        // Qt tries before falling back to X11.
        {game,
         {},
         kNoDisplay,
         nullptr,
         "(DISPLAY is \":97\", WAYLAND_DISPLAY is unset; tried Qt's xcb platform)",
         nullptr,
         "DISPLAY=:97"},
        {game,
         {},
         kNoDisplay,
         nullptr,
         "(DISPLAY is unset, WAYLAND_DISPLAY is \"wayland-97\"; tried Qt's wayland and xcb "
         "platforms)",
         nullptr,
         "WAYLAND_DISPLAY=wayland-97"},
        {viewer, {"--help"}, 0, "Usage: mirelo-help [options] file\n", nullptr, "-platform"},
        {viewer, {"--version"}, 0, "mirelo-help " MIRELO_VERSION_STRING "\n", nullptr},
        {viewer,
         {"--no-such", "Mirelo.hlp"},
         2,
         nullptr,
         "Unknown option 'no-such'.\nUsage: mirelo-help"},
        {viewer,
         {"-platform", "nosuchplatform", "Mirelo.hlp"},
         kNoDisplay,
         nullptr,
         "Qt has no nosuchplatform platform"},
        {viewer,
         {"Mirelo.hlp"},
         kNoDisplay,
         nullptr,
         "mirelo-help: cannot open a display (DISPLAY is unset, WAYLAND_DISPLAY is unset"},
        {viewer,
         {"Mirelo.hlp"},
         kNoDisplay,
         nullptr,
         "mirelo-help: cannot open a display (DISPLAY is unset, WAYLAND_DISPLAY is "
         "\"wayland-97\"; tried Qt's wayland and xcb platforms)",
         nullptr,
         "WAYLAND_DISPLAY=wayland-97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromLocal8Bit(c.program).section(QLatin1Char('/'), -1) +
                      QLatin1Char(' ') + c.args.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                      QString::fromUtf8(c.set ? c.set : ""))
                         .toStdString());
        const Outcome r = run(c.program, c.args, c.set);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        if (c.out) {
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.out.toStdString(), "");
        }
        if (c.err) {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        } else {
            EXPECT_EQ(r.err.toStdString(), "");
        }
        if (c.notOut) {
            EXPECT_FALSE(r.out.contains(QString::fromUtf8(c.notOut))) << r.out.toStdString();
        }
        EXPECT_FALSE(r.err.contains(QStringLiteral("Reinstalling"))) << r.err.toStdString();
        // Without a display, that one line alone: none of Qt's own.
        if (c.status == kNoDisplay) {
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
}

// The help text starts with the usage line: nothing of Qt's placeholder for a missing application
// is left in it.
TEST(ProgramCommandLine, UsageNamesTheProgram) {
    for (const char* program : {MIRELO_GAME_EXE, MIRELO_HELP_VIEWER_EXE}) {
        const Outcome r = run(program, {QStringLiteral("--help-all")});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: mirelo"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1Char('<') + QStringLiteral("executable")));
    }
}

// What the game is asked to do when it runs; Qt's options among them change nothing.
TEST(StartOptions, ReadFromTheArguments) {
    struct Row {
        QStringList args;
        const char* recordEnv;
        bool desktopEntry;
        const char* record;
        const char* replay;
    };
    const Row rows[] = {
        {{}, nullptr, false, "", ""},
        {{"--desktop-entry"}, nullptr, true, "", ""},
        {{"--record", "/r"}, nullptr, false, "/r", ""},
        {{"--record=/r"}, nullptr, false, "/r", ""},
        {{}, "/from-env", false, "/from-env", ""},
        {{"--record", "/r"}, "/from-env", false, "/r", ""},
        {{"--replay", "game.rec"}, nullptr, false, "", "game.rec"},
        {{"-platform", "xcb", "-style", "fusion", "--desktop-entry", "-reverse"},
         nullptr,
         true,
         "",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        if (row.recordEnv)
            qputenv("MIRELO_RECORD", row.recordEnv);
        else
            qunsetenv("MIRELO_RECORD");
        StartOptions options;
        const auto status =
            parseCommandLine(QStringList{QStringLiteral("mirelo")} + row.args, options);
        EXPECT_FALSE(status.has_value());
        EXPECT_EQ(options.desktopEntry, row.desktopEntry);
        EXPECT_EQ(options.recordFolder, QString::fromUtf8(row.record));
        EXPECT_EQ(options.replayFile, QString::fromUtf8(row.replay));
    }
    qunsetenv("MIRELO_RECORD");
}

// The language is chosen by name only: the option first, then the variable; the locale never.
TEST(StartOptions, TheLanguageByNameOnly) {
    struct Row {
        QStringList args;
        const char* variable;
        const char* lang;
        std::optional<int> status;
        const char* language;
    };
    const Row rows[] = {
        {{}, nullptr, nullptr, std::nullopt, "ja"},
        {{}, nullptr, "en_US.UTF-8", std::nullopt, "ja"},
        {{"--language", "en"}, nullptr, "ja_JP.UTF-8", std::nullopt, "en"},
        {{"--language=EN"}, nullptr, nullptr, std::nullopt, "en"},
        {{"--language", "ja"}, "en", "en_US.UTF-8", std::nullopt, "ja"},
        {{}, "en", nullptr, std::nullopt, "en"},
        {{}, "En", nullptr, std::nullopt, "en"},
        {{}, "english", "en_US.UTF-8", std::nullopt, "ja"},
        {{}, "", nullptr, std::nullopt, "ja"},
        {{"--language", "fr"}, "en", nullptr, 2, "ja"},
        {{"--language"}, nullptr, nullptr, 2, "ja"},
    };
    const QByteArray lang = qgetenv("LANG");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString() + " / " +
                     (row.variable ? row.variable : "-"));
        if (row.variable)
            qputenv(kLanguageVariable, row.variable);
        else
            qunsetenv(kLanguageVariable);
        qputenv("LANG", row.lang ? row.lang : "C");
        StartOptions options;
        const auto status =
            parseCommandLine(QStringList{QStringLiteral("mirelo")} + row.args, options);
        EXPECT_EQ(status, row.status);
        if (!status) {
            EXPECT_STREQ(options.language.code, row.language);
        }
    }
    qunsetenv(kLanguageVariable);
    qputenv("LANG", lang);
}

}  // namespace
}  // namespace mirelo::app
