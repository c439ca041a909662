// One copy of the game per user: a lock file in the user's runtime folder, or in a private
// folder of the user when that cannot hold one.
#include "platform/single_instance.h"
#include "platform/desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace mirelo::platform {

namespace {
constexpr char kLockFileName[] = "mirelo.lock";
constexpr char kPrivateFolderPrefix[] = "mirelo-";
// A lock file that holds no copy's details is only taken for a copy's own while it is this
// young: the copy may be writing them just now.
constexpr qint64 kUnfinishedLockMs = 10000;

enum class Attempt { Held, Busy, Unusable };

struct State {
    std::unique_ptr<QLockFile> lock;
    bool warned = false;
};

State& state() {
    static State s;
    return s;
}

// A folder of our own that nobody else can write into: made when missing, refused when it
// belongs to another user or is a link.
bool ensurePrivateFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) return false;
    return true;
}

// The folders a lock may lie in, the usual one first. The private ones are made only when the
// search reaches them.
struct Folder {
    QString path;
    bool isPrivate;
};
std::vector<Folder> lockFolders() {
    std::vector<Folder> folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) folders.push_back({runtime, false});
    const QString own = QLatin1String(kPrivateFolderPrefix) + QString::number(::geteuid());
    folders.push_back({QDir::tempPath() + QLatin1Char('/') + own, true});
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QLatin1String("/.cache");
    folders.push_back({cache + QLatin1String("/mirelo"), true});
    return folders;
}

// Tries one folder. Busy only when a running copy holds the lock there; a lock file that cannot
// be made or read makes the folder unusable instead.
Attempt tryFolder(const QString& folder, std::unique_ptr<QLockFile>& taken) {
    const QString path = QDir(folder).filePath(QLatin1String(kLockFileName));
    struct stat st;
    // The lock file is read by its next owner: anything but a plain file (a pipe would stop the
    // reader for ever) is left alone.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return Attempt::Unusable;
    auto lock = std::make_unique<QLockFile>(path);
    // Age alone never makes a lock stale: a game may run for hours. A lock whose process has
    // died is still taken over at once.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) return Attempt::Unusable;
        qint64 pid = 0;
        QString host, app;
        if (lock->getLockInfo(&pid, &host, &app)) return Attempt::Busy;
        // A file without a copy's details, left by a copy that stopped while writing it.
        const qint64 age = QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime());
        if (age >= 0 && age < kUnfinishedLockMs) return Attempt::Busy;
        if (!lock->removeStaleLockFile() || !lock->tryLock(0)) return Attempt::Unusable;
    }
    taken = std::move(lock);
    // An end without teardown runs no destructor: the lock file would stay behind.
    runBeforeEndWithoutTeardown(&releaseInstanceLock);
    return Attempt::Held;
}

Attempt tryTake() {
    State& s = state();
    if (s.lock && s.lock->isLocked()) return Attempt::Held;
    QStringList tried;
    for (const Folder& folder : lockFolders()) {
        tried << folder.path;
        if (folder.isPrivate) {
            QDir().mkpath(QFileInfo(folder.path).path());
            if (!ensurePrivateFolder(folder.path)) continue;
        }
        const Attempt attempt = tryFolder(folder.path, s.lock);
        if (attempt != Attempt::Unusable) return attempt;
    }
    if (!s.warned) {
        s.warned = true;
        const QByteArray where = QFile::encodeName(tried.join(QLatin1String(", ")));
        std::fprintf(stderr,
                     "mirelo: no lock file can be made (tried: %s); playing without the check "
                     "for another running copy\n",
                     where.constData());
        std::fflush(stderr);
    }
    return Attempt::Unusable;
}
}  // namespace

void takeInstanceLockAtStart() { tryTake(); }

void afterFirstPaint(std::function<void()> then) {
    class Watch final : public QObject {
    public:
        Watch(QObject* parent, std::function<void()> then)
            : QObject(parent), then_(std::move(then)) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !seen_) {
                seen_ = true;
                QTimer::singleShot(0, this, [this] {
                    then_();
                    deleteLater();
                });
            }
            return false;
        }

    private:
        std::function<void()> then_;
        bool seen_ = false;
    };
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new Watch(app, std::move(then)));
    else
        then();
}

void takeInstanceLockOnceDrawn() { afterFirstPaint([] { tryTake(); }); }

bool holdsInstanceLock() { return tryTake() != Attempt::Busy; }

void releaseInstanceLock() {
    State& s = state();
    if (s.lock) s.lock->unlock();
}

}  // namespace mirelo::platform
