// xdotool against an X server of the test's own, from a test that drives another process's
// windows (and has none of its own to serve while the tool runs).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirelo::testing {

// Long enough for a `search --sync` on a program that is still starting on a busy machine.
constexpr int kXdotoolTimeoutMs = 20000;

// Runs xdotool on display ":`display`"; its standard output, or nothing when it failed or hung.
inline std::optional<QString> xdotool(const QStringList& args, int display) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(kXdotoolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The words of a search for the visible windows of `process` whose name matches `name`; with
// `sync`, xdotool waits until there is one.
inline QStringList windowSearch(const QProcess& process, const char* name, bool sync) {
    QStringList args = {QStringLiteral("search"),
                        QStringLiteral("--all"),
                        QStringLiteral("--onlyvisible"),
                        QStringLiteral("--pid"),
                        QString::number(process.processId()),
                        QStringLiteral("--name"),
                        QString::fromUtf8(name)};
    if (sync) args.insert(1, QStringLiteral("--sync"));
    return args;
}

// The first visible window of `process` whose name matches `name`, once it is there; empty when
// none came before the time-out.
inline QString visibleWindow(const QProcess& process, const char* name, int display) {
    const std::optional<QString> found = xdotool(windowSearch(process, name, true), display);
    return found ? found->section(QLatin1Char('\n'), 0, 0) : QString();
}

}  // namespace mirelo::testing
