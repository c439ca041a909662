// One copy of the game per user: a lock file in the user's runtime folder.
#include "shell/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace mirelo::shell {

namespace {
constexpr char kLockFileName[] = "mirelo.lock";

std::unique_ptr<QLockFile>& lockFile() {
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

bool tryTake() {
    auto& lock = lockFile();
    if (!lock) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty()) folder = QDir::tempPath();
        QDir().mkpath(folder);
        lock = std::make_unique<QLockFile>(QDir(folder).filePath(QLatin1String(kLockFileName)));
        // Age alone never makes a lock stale: a game may run for hours. A lock whose process
        // has died is still taken over at once.
        lock->setStaleLockTime(0);
    }
    if (lock->isLocked()) return true;
    return lock->tryLock(0);
}
}  // namespace

void takeInstanceLockAtStart() { tryTake(); }

bool holdsInstanceLock() { return tryTake(); }

}  // namespace mirelo::shell
