// The help contents: starts the help viewer on "Mirelo.hlp", without waiting.
#include "platform/help.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "platform/language.h"
#include "platform/paths.h"

namespace mirelo::platform {

namespace {

// The program to run for `program`, as an absolute path, or empty with the reason in `whyNot`.
// Checking first lets the message tell a missing viewer from one that fails to start.
QString resolveViewer(const QString& program, QString* whyNot) {
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            *whyNot =
                QCoreApplication::translate("Help", "ヘルプを表示するプログラム「%1」が見つかりません。").arg(program);
        return found;
    }
    const QFileInfo info(program);
    if (!info.exists()) {
        *whyNot = QCoreApplication::translate("Help", "ヘルプを表示するプログラム「%1」が見つかりません。").arg(program);
        return {};
    }
    if (info.isDir() || !info.isExecutable()) {
        *whyNot =
            QCoreApplication::translate("Help", "「%1」はヘルプを表示するプログラムとして実行できません。").arg(program);
        return {};
    }
    return info.absoluteFilePath();
}
}  // namespace

QString helpViewerProgram() {
    const QString named = qEnvironmentVariable(kHelpViewerVariable);
    if (!named.isEmpty()) return named;
    return ProgramFiles::running().helpViewer();
}

QString helpFilePath(const QString& folder) {
    return withTrailingSeparator(folder) + QLatin1String(programLanguage().helpFile);
}

QStringList helpViewerArguments(const QString& helpFile) {
    return {helpFile};
}

bool startHelpViewer(const QString& helpFile, QString* whyNot) {
    QString reason;
    const QString program = helpViewerProgram();
    const QString resolved = resolveViewer(program, &reason);
    if (!resolved.isEmpty()) {
        // An argument vector goes to the viewer as it is: no shell, no quoting, so blanks,
        // quotes, $ or ; in the program's folder cannot change the command.
        QProcess process;
        process.setProgram(resolved);
        process.setArguments(helpViewerArguments(helpFile));
        process.setStandardInputFile(QProcess::nullDevice());
        // The viewer's own texts in the game's language, whichever way it was chosen.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kLanguageVariable), languageCode(programLanguage()));
        process.setProcessEnvironment(environment);
        if (process.startDetached()) return true;
        reason = QCoreApplication::translate("Help", "ヘルプを表示するプログラム「%1」を起動できませんでした（%2）。")
                     .arg(program, process.errorString());
    }
    if (whyNot) *whyNot = reason;
    return false;
}

QString helpFailureText(const QString& whyNot) {
    return QCoreApplication::translate("Help", "ヘルプを開けませんでした。\n%1").arg(whyNot);
}

}  // namespace mirelo::platform
