// The second-instance check, with real second processes sharing one runtime folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <vector>

#include "instance_child.h"

namespace mirelo::test {
namespace {

// The limit for one wait, not for a whole test: a test that starts two copies and waits for both
// to end can take several times as long.
constexpr int kProcessTimeoutMs = 20000;

// One runtime folder and environment for all copies started through the same object. Declare it
// before the QProcess objects: locals are destroyed in reverse, so a process still running is
// killed before its folder is removed.
struct Copies {
    QTemporaryDir runtime;
    // What the copies see instead of the usual folders; `runtime` when empty.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Copies() {
        // Full rights for the owner and none for others, as the XDG rules ask of a runtime folder.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // Starts a copy of this binary in the given child mode and returns its first line.
    QString start(QProcess& p, const char* mode) {
        // The environment is handed over at the start, so a test must finish its changes to env
        // before this call.
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
        // A copy that does not start or stays silent gives an empty string, which fails the
        // caller's comparison with the expected word instead of blocking the test.
        if (!p.waitForStarted(kProcessTimeoutMs)) return {};
        if (!p.waitForReadyRead(kProcessTimeoutMs)) return {};
        // Takes one line off the output; anything printed later stays for readAll() after the copy
        // has ended.
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    // Lets a waiting game copy load its window; returns what it printed.
    static QString load(QProcess& game) {
        // The word does not matter, as the copy waits for a line and ignores what it says.
        game.write("go\n");
        game.closeWriteChannel();
        game.waitForFinished(kProcessTimeoutMs);
        // Holds just the result line, because start() has already read "ready".
        return QString::fromUtf8(game.readAll()).trimmed();
    }
};

TEST(SecondInstance, WhileAnotherCopyRunsTheMessageShowsAndLoadFails) {
    Copies copies;
    QProcess first, second;
    // The lock must be known to be held before the second copy starts, otherwise the two would
    // race for it.
    ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
    ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));
    const QString seen = Copies::load(second);
    EXPECT_TRUE(seen.startsWith(QStringLiteral("load=0 box=1 ")));
    EXPECT_TRUE(seen.contains(QStringLiteral("icon=%1 ").arg(int(QMessageBox::Warning))))
        << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("buttons=%1 ").arg(int(QMessageBox::Ok))))
        << seen.toStdString();
    EXPECT_TRUE(
        seen.endsWith(QString::fromUtf8("caption=Mirelo text=２つ同時には起動できません。")))
        << seen.toStdString();
    // Closing its input ends the holder's read loop, and with it the process.
    first.closeWriteChannel();
    EXPECT_TRUE(first.waitForFinished(kProcessTimeoutMs));
}

TEST(SecondInstance, AtStartTheLockIsTakenOnceTheFirstWindowIsDrawn) {
    Copies copies;
    QProcess copy;
    EXPECT_EQ(copies.start(copy, kChildDrawn), QStringLiteral("before=0"));
    ASSERT_TRUE(copy.waitForFinished(kProcessTimeoutMs));
    // The "before" line was consumed by start(), so the remaining output is the "after" line
    // alone.
    EXPECT_EQ(QString::fromUtf8(copy.readAll()).trimmed(), QStringLiteral("after=1"));
}

TEST(SecondInstance, TheLockIsTriedAgainWhenTheGameWindowLoads) {
    Copies copies;
    QProcess first, second;
    ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
    ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));  // lock busy at its start
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(kProcessTimeoutMs));
    // The second copy's attempt at start met a held lock, so a successful load without a box shows
    // that loading tries once more.
    EXPECT_TRUE(Copies::load(second).startsWith(QStringLiteral("load=1 box=0 ")));
}

TEST(SecondInstance, ALockLeftByAKilledCopyIsTakenOver) {
    Copies copies;
    QProcess first, second;
    ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
    // On Unix this is SIGKILL, which leaves the copy no chance to remove its lock file.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(kProcessTimeoutMs));
    ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));
    EXPECT_TRUE(Copies::load(second).startsWith(QStringLiteral("load=1 box=0 ")));
}

TEST(SecondInstance, AnOldLockOfARunningCopyIsNeverTakenOver) {
    Copies copies;
    QProcess first, second;
    ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
    // Age the lock file far beyond any stale time.
    const QString lock = copies.runtime.filePath(QStringLiteral("mirelo.lock"));
    QFile f(lock);
    // ReadWrite keeps the contents, where WriteOnly alone would empty the file and lose the
    // holder's details. The file has to be open for setFileTime.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    f.close();
    ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));
    // The holder is still alive, so its lock counts however old the file looks.
    EXPECT_TRUE(Copies::load(second).startsWith(QStringLiteral("load=0 box=1 ")));
    first.closeWriteChannel();
    first.waitForFinished(kProcessTimeoutMs);
}

// Copies whose runtime folder cannot hold a lock, with a temporary and a home folder of their own.
struct Unusable : Copies {
    QTemporaryDir scratch;
    QString file;  // a plain file, where a folder is looked for
    Unusable() {
        file = scratch.filePath(QStringLiteral("a file"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Both folders must exist beforehand, as the variables set below point into them.
        EXPECT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("tmp")));
        EXPECT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("home")));
        env.insert(QStringLiteral("TMPDIR"), scratch.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
        // A cache folder inherited from the user running the tests would otherwise lead outside
        // scratch.
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
    }
    QString privateLock() const {
        // The folder name carries the effective user id: for user 1000 it is
        // tmp/mirelo-1000/mirelo.lock under scratch.
        return scratch.filePath(QStringLiteral("tmp/mirelo-%1/mirelo.lock").arg(::geteuid()));
    }
};

// Each way a runtime folder can fail to hold the lock; the private folder holds it instead, and
// still keeps a second copy out.
TEST(SecondInstance, AnUnusableRuntimeFolderFallsBackToAPrivateFolder) {
    enum Kind { Unset, PlainFile, UnderAPlainFile, LockIsAFolder, LockIsAPipe, ReadOnly };
    std::vector<Kind> kinds = {Unset, PlainFile, UnderAPlainFile, LockIsAFolder, LockIsAPipe};
    if (::geteuid() != 0) kinds.push_back(ReadOnly);  // the superuser writes into any folder
    for (Kind kind : kinds) {
        // Shows the kind as its place in the enum, from 0 for Unset to 5 for ReadOnly.
        SCOPED_TRACE(int(kind));
        // New folders in each round, so neither a lock nor an obstacle from the previous kind is
        // left over.
        Unusable copies;
        const QString lockPath = copies.runtime.filePath(QStringLiteral("mirelo.lock"));
        const QString xdg = QStringLiteral("XDG_RUNTIME_DIR");
        switch (kind) {
            case Unset:
                copies.env.remove(xdg);
                break;
            case PlainFile:
                copies.env.insert(xdg, copies.file);
                break;
            case UnderAPlainFile:
                // A path below a plain file cannot be created either, unlike one that is merely
                // absent.
                copies.env.insert(xdg, copies.file + QStringLiteral("/run"));
                break;
            case LockIsAFolder:
                ASSERT_TRUE(QDir().mkdir(lockPath));
                break;
            case LockIsAPipe:
                // Opening a pipe can block until its other end is opened; a copy stuck there would
                // show up as an empty first line after the timeout.
                ASSERT_EQ(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
                break;
            case ReadOnly:
                // The folder can still be listed and entered, but no file can be created in it.
                QFile::setPermissions(copies.runtime.path(), QFile::ReadOwner | QFile::ExeOwner);
                break;
        }
        QProcess first, second;
        ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
        // "held" alone does not tell where the lock lies; this pins it to the private folder.
        EXPECT_TRUE(QFileInfo::exists(copies.privateLock()));
        EXPECT_EQ(QFileInfo(QFileInfo(copies.privateLock()).path()).permissions() & 0077, 0);
        ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));
        // The second copy has the same environment and user id, so it arrives at the same private
        // lock and finds it taken.
        EXPECT_TRUE(Copies::load(second).startsWith(QStringLiteral("load=0 box=1 ")));
        first.closeWriteChannel();
        EXPECT_TRUE(first.waitForFinished(kProcessTimeoutMs));
        // Gives the folder its write permission back after ReadOnly; for the other kinds this
        // repeats what the Copies constructor set.
        QFile::setPermissions(copies.runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(SecondInstance, WithNoFolderForALockTheGamePlaysAndSaysSo) {
    Unusable copies;
    // All three now name a plain file, and the Unusable constructor has removed XDG_CACHE_HOME, so
    // none of these variables leads to a usable folder.
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "HOME"})
        copies.env.insert(QLatin1String(name), copies.file);
    QProcess game;
    ASSERT_EQ(copies.start(game, kChildGame), QStringLiteral("ready"));
    EXPECT_TRUE(Copies::load(game).startsWith(QStringLiteral("load=1 box=0 ")));
    // QProcess keeps standard error apart from standard output by default, so the notice does not
    // mix with the result line read by load().
    const QString said = QString::fromLocal8Bit(game.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("playing without the check for another running copy")))
        << said.toStdString();
    // The lock is asked for at start and again on loading, yet the reason must be printed a single
    // time.
    EXPECT_EQ(said.count(QStringLiteral("no lock file can be made")), 1) << said.toStdString();
}

// A lock file without a copy's details (a copy stopped while writing it, a full disk) is no copy.
TEST(SecondInstance, AnOldLockFileWithoutACopysDetailsIsTakenOver) {
    // One file is empty, the other holds text that does not describe a copy.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a lock\n")}) {
        Copies copies;
        QFile f(copies.runtime.filePath(QStringLiteral("mirelo.lock")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Bytes still buffered would be written at close() and renew the modification time,
        // undoing the ageing below.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        f.close();
        QProcess game;
        ASSERT_EQ(copies.start(game, kChildGame), QStringLiteral("ready"));
        EXPECT_TRUE(Copies::load(game).startsWith(QStringLiteral("load=1 box=0 ")));
    }
}

}  // namespace
}  // namespace mirelo::test
