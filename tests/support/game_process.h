// The environment a test gives a copy of the game it starts on an X server of its own.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace mirelo::testing {

// On display ":`display`" through xcb, with the runtime folder `runtime`; with `entryScore` the
// copy comes up in the name entry of a game that has just ended with that score (test builds).
inline QProcessEnvironment gameEnvironment(int display, const QString& runtime,
                                           std::optional<int> entryScore) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("MIRELO_TEST_RANK_IN"));
    if (entryScore)
        env.insert(QStringLiteral("MIRELO_TEST_RANK_IN"), QString::number(*entryScore));
    return env;
}

}  // namespace mirelo::testing
