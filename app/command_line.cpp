// The command lines of the game's programs, read with Qt's parser before the application exists.
#include "app/command_line.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "mirelo_version.h"
#include "platform/desktop.h"

namespace mirelo::app {

using namespace platform;

namespace {

// The options QApplication takes out of argv on this platform (Qt 6.4, xcb and offscreen). The
// parser only needs to know them, and whether a value follows, so that it does not call them
// unknown; it leaves them in place for the application.
struct QtOption {
    const char* name;
    const char* value;  // nullptr: a switch
    const char* description;
};
constexpr QtOption kQtOptions[] = {
    {"platform", "name", "The window system plugin to use (xcb, wayland, offscreen ...)."},
    {"platformpluginpath", "path", "A folder to look for window system plugins in."},
    {"platformtheme", "name", "The platform theme to use."},
    {"plugin", "name", "An extra input plugin to load."},
    {"qwindowgeometry", "geometry", "The main window's geometry, as in X11's -geometry."},
    {"geometry", "geometry", "The same as -qwindowgeometry (X11)."},
    {"qwindowtitle", "title", "The main window's title."},
    {"title", "title", "The same as -qwindowtitle (X11)."},
    {"qwindowicon", "file", "The main window's icon."},
    {"icon", "file", "The same as -qwindowicon (X11)."},
    {"display", "display", "The X server to connect to."},
    {"name", "name", "The X11 instance name of the windows."},
    {"visual", "id", "The X11 visual to use."},
    {"session", "id", "Restore the session with this id."},
    {"style", "style", "The widget style to use."},
    {"stylesheet", "file", "A style sheet to apply to every widget."},
    {"qmljsdebugger", "options", "Qt's QML debugger's options."},
    {"reverse", nullptr, "Lay the windows out from right to left."},
    {"widgetcount", nullptr, "Print the number of widgets left at exit."},
    {"testability", nullptr, "Load the testability plugin."},
    {"nograb", nullptr, "Never grab the mouse or the keyboard (X11)."},
    {"dograb", nullptr, "Grab even when running in a debugger (X11)."},
};

// What NoDisplayGuard needs inside the message handler, which takes no context of its own: Qt's
// messages while the application is being made are held back, so that a failure to reach a
// display ends in one line of the program's own instead of Qt's several.
struct HeldMessage {
    QtMsgType type;
    int line;
    const char* file;  // the context's texts are literals of the logging macros
    const char* function;
    const char* category;
    QString text;
};
const char* startingProgram = "";
QtMessageHandler handlerBefore = nullptr;
QMutex heldLock;
QList<HeldMessage> held;

// "DISPLAY is ":0"" or "DISPLAY is unset".
QByteArray variableState(const char* name) {
    const QByteArray value = qgetenv(name);
    return QByteArray(name) + (qEnvironmentVariableIsSet(name) ? " is \"" + value + "\"" : " is unset");
}

}  // namespace

QByteArray noDisplayLine(const char* program, const QStringList& qtMessages) {
    // Which of Qt's platforms were tried, as its warnings name them: those it has not got, and
    // those that could not reach their display.
    QStringList missing, failed;
    static const QRegularExpression notFound(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression notLoaded(
        QStringLiteral("Could not load the Qt platform plugin \"([^\"]*)\""));
    for (const QString& m : qtMessages) {
        if (const auto match = notFound.match(m); match.hasMatch()) missing << match.captured(1);
        if (const auto match = notLoaded.match(m); match.hasMatch()) failed << match.captured(1);
    }
    QByteArray line = QByteArray(program) + ": cannot open a display (" + variableState("DISPLAY") +
                      ", " + variableState("WAYLAND_DISPLAY");
    // "xcb", "wayland and xcb".
    const auto names = [](QStringList list) {
        const QString last = list.takeLast();
        return (list.isEmpty() ? last : list.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last)
            .toLocal8Bit();
    };
    if (!failed.isEmpty())
        line += "; tried Qt's " + names(failed) + (failed.size() > 1 ? " platforms" : " platform");
    if (!missing.isEmpty()) line += "; Qt has no " + names(missing) + " platform";
    line += "): ";
    if (!missing.isEmpty())
        line += "choose xcb (X11) or wayland with -platform or QT_QPA_PLATFORM";
    else
        line += "start it in a desktop session (X11 or Wayland), or set DISPLAY or "
                "WAYLAND_DISPLAY to a running display";
    return line + '\n';
}

namespace {

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        const QMutexLocker lock(&heldLock);
        held.append({type, context.line, context.file, context.function, context.category, message});
        return;
    }
    // The only fatal message while the application is being made is Qt's "no platform plugin
    // could be initialized"; the warnings held before it tell which platform failed.
    QStringList texts;
    {
        const QMutexLocker lock(&heldLock);
        for (const HeldMessage& m : held) texts << m.text;
    }
    const QByteArray line = noDisplayLine(startingProgram, texts);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    // Qt's half-made application is not torn down either.
    endWithoutTeardown(kNoDisplayStatus);
}

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

bool isQtOption(const QString& name) {
    for (const QtOption& q : kQtOptions)
        if (name == QLatin1String(q.name)) return true;
    return false;
}

// Qt's options are words behind one dash (-platform); the parser reads one dash as a run of
// one-letter switches (-hv), as every program of the game does. Qt's get their second dash for
// the parse only: argv itself goes to the application as it came.
QStringList withQtOptionsDoubleDashed(QStringList arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString& arg = arguments[i];
        if (arg == QLatin1String("--")) break;
        if (arg.size() > 1 && arg.startsWith(QLatin1Char('-')) &&
            !arg.startsWith(QLatin1String("--")) &&
            isQtOption(arg.mid(1).section(QLatin1Char('='), 0, 0)))
            arg.prepend(QLatin1Char('-'));
    }
    return arguments;
}

// Sets parser up for what the program accepts. Qt's options are listed only by --help-all (which
// the help option brings along).
void configure(QCommandLineParser& parser, const CommandLineSyntax& syntax, bool showQtOptions) {
    parser.setApplicationDescription(syntax.description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(syntax.options);
    for (const QtOption& q : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(q.name), QString::fromLatin1(q.description),
                                  q.value ? QString::fromLatin1(q.value) : QString());
        if (!showQtOptions) option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!syntax.positionalName.isEmpty())
        parser.addPositionalArgument(syntax.positionalName, syntax.positionalDescription);
}

// The parser's help text names the program from the application, which does not exist yet.
QString helpText(const QCommandLineParser& parser, const CommandLineSyntax& syntax) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), syntax.program);
    return text;
}

}  // namespace

std::optional<int> readCommandLine(const CommandLineSyntax& syntax, const QStringList& arguments,
                                   QCommandLineParser& parser) {
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRELO_VERSION_STRING));
    configure(parser, syntax, false);
    if (!parser.parse(withQtOptionsDoubleDashed(arguments))) {
        print(stderr, parser.errorText() + QLatin1Char('\n') + helpText(parser, syntax));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        QCommandLineParser all;
        configure(all, syntax, true);
        print(stdout, helpText(all, syntax));
        return 0;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, helpText(parser, syntax));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(stdout, syntax.program + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                          QLatin1Char('\n'));
        return 0;
    }
    if (syntax.positionalName.isEmpty() && !parser.positionalArguments().isEmpty()) {
        print(stderr, QStringLiteral("Unexpected argument '%1'.\n")
                              .arg(parser.positionalArguments().front()) +
                          helpText(parser, syntax));
        return 2;
    }
    return std::nullopt;
}

NoDisplayGuard::NoDisplayGuard(const char* program) {
    startingProgram = program;
    handlerBefore = qInstallMessageHandler(holdOrEnd);
}

NoDisplayGuard::~NoDisplayGuard() {
    qInstallMessageHandler(handlerBefore);
    // The application was made: what Qt said meanwhile goes out as it would have.
    QList<HeldMessage> messages;
    {
        const QMutexLocker lock(&heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(m.file, m.line, m.function, m.category);
        if (handlerBefore)
            handlerBefore(m.type, context, m.text);
        else
            print(stderr, m.text + QLatin1Char('\n'));
    }
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

namespace {
// "The language of the windows: ja (Japanese, the default) or en (English). Also ..."
QString languageOptionText() {
    QStringList named;
    for (const Language& language : languages())
        named << QStringLiteral("%1 (%2%3)")
                     .arg(QLatin1String(language.code), QLatin1String(language.name),
                          language == defaultLanguage() ? QStringLiteral(", the default")
                                                        : QString());
    const QString last = named.takeLast();
    const QString list = named.isEmpty() ? last : named.join(QLatin1String(", ")) +
                                                      QLatin1String(" or ") + last;
    return QStringLiteral("The language of the windows: %1. Also %2.")
        .arg(list, QLatin1String(kLanguageVariable));
}
}  // namespace

QCommandLineOption languageOption() {
    return QCommandLineOption(
        QStringLiteral("language"),
        languageOptionText(),
        QStringLiteral("LANG"));
}

std::optional<Language> chosenLanguage(const QCommandLineParser& parser,
                                       const QCommandLineOption& option, const char* program) {
    if (parser.isSet(option)) {
        const QString value = parser.value(option);
        if (const auto language = languageNamed(value)) return language;
        print(stderr, QStringLiteral("%1: unknown language '%2' (%3)\n")
                          .arg(QLatin1String(program), value, languageCodes()));
        return std::nullopt;
    }
    const QString named = qEnvironmentVariable(kLanguageVariable);
    if (named.isEmpty()) return defaultLanguage();
    if (const auto language = languageNamed(named)) return language;
    print(stderr, QStringLiteral("%1: %2=%3 names no language of the game (%4): %5\n")
                      .arg(QLatin1String(program), QLatin1String(kLanguageVariable), named,
                           languageCodes(), QLatin1String(defaultLanguage().name)));
    return defaultLanguage();
}

std::optional<int> parseCommandLine(const QStringList& arguments, StartOptions& options) {
    const QCommandLineOption desktop(
        QStringLiteral("desktop-entry"),
        QStringLiteral("Work in the per-user data folder (as the menu entry starts the game)."));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Record every game of this run into FOLDER (also MIRELO_RECORD)."),
        QStringLiteral("FOLDER"));
    const QCommandLineOption replay(QStringLiteral("replay"),
                                    QStringLiteral("Watch the recorded game FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption language = languageOption();
    const CommandLineSyntax syntax{
        QStringLiteral("mirelo"),
        QStringLiteral("Mirelo, an action puzzle game (its windows are in Japanese, or in English "
                       "by choice)."),
        {desktop, record, replay, language},
        {},
        {}};
    QCommandLineParser parser;
    if (const auto status = readCommandLine(syntax, arguments, parser)) return status;
    options.desktopEntry = parser.isSet(desktop);
    options.recordFolder =
        parser.isSet(record)
            ? parser.value(record)
            : QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIRELO_RECORD"));
    options.replayFile = parser.value(replay);
    // An empty name would otherwise read as no --replay at all and start a game.
    if (parser.isSet(replay) && options.replayFile.isEmpty()) {
        print(stderr, QStringLiteral("mirelo: --replay needs the name of a recording\n"));
        return 2;
    }
    const auto chosen = chosenLanguage(parser, language, "mirelo");
    if (!chosen) return 2;
    options.language = *chosen;
    return std::nullopt;
}

}  // namespace mirelo::app
