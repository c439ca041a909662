// The mirelo program's command line, read with Qt's parser.
#include "shell/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>

#include "mirelo_version.h"

namespace mirelo::shell {

namespace {

// Encodes the text in the system's local 8-bit encoding and writes it by byte count; the flush
// pushes it out before the caller goes on to return its status.
void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<int> parseCommandLine(const QStringList& arguments, StartOptions& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Mirelo, an action puzzle game: drops and flasks fall down seven columns "
                       "and a monkey swaps the stacks above it."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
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
    parser.addOption(desktop);
    parser.addOption(record);
    parser.addOption(replay);

    // parse() only reports failure, where process() would print and exit by itself, so the help
    // and version options are tested by hand below. An unknown option wins over them: "--help
    // --bogus" gives 2.
    if (!parser.parse(arguments)) {
        print(stderr, parser.errorText() + QLatin1Char('\n') + parser.helpText());
        return 2;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("mirelo " MIRELO_VERSION_STRING "\n"));
        return 0;
    }
    // Tested after help and version, so "--help extra" still prints the help and gives 0.
    if (!parser.positionalArguments().isEmpty()) {
        print(
            stderr,
            QStringLiteral("Unexpected argument: %1\n").arg(parser.positionalArguments().front()) +
                parser.helpText());
        return 2;
    }
    // The options are written only from here on; every return with a status leaves them as the
    // caller set them.
    options.desktopEntry = parser.isSet(desktop);
    // A given --record wins over the variable even with an empty value, so "--record=" turns
    // recording off for a run while MIRELO_RECORD is set.
    options.recordFolder =
        parser.isSet(record)
            ? parser.value(record)
            : QProcessEnvironment::systemEnvironment().value(QStringLiteral("MIRELO_RECORD"));
    // Empty when --replay is absent; the last value counts when it is repeated.
    options.replayFile = parser.value(replay);
    return std::nullopt;
}

}  // namespace mirelo::shell
