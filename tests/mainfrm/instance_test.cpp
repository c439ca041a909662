// The second-instance check, with real second processes sharing one runtime folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "instance_child.h"

namespace mirelo::test {
namespace {

constexpr int kProcessTimeoutMs = 20000;

struct Copies {
    QTemporaryDir runtime;
    Copies() { QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    // Starts a copy of this binary in the given child mode and returns its first line.
    QString start(QProcess& p, const char* mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
        if (!p.waitForStarted(kProcessTimeoutMs)) return {};
        if (!p.waitForReadyRead(kProcessTimeoutMs)) return {};
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    // Lets a waiting game copy load its window; returns what it printed.
    static QString load(QProcess& game) {
        game.write("go\n");
        game.closeWriteChannel();
        game.waitForFinished(kProcessTimeoutMs);
        return QString::fromUtf8(game.readAll()).trimmed();
    }
};

TEST(SecondInstance, WhileAnotherCopyRunsTheMessageShowsAndLoadFails) {
    Copies copies;
    QProcess first, second;
    ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
    ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));
    const QString seen = Copies::load(second);
    EXPECT_TRUE(seen.startsWith(QStringLiteral("load=0 box=1 ")));
    EXPECT_TRUE(seen.contains(QStringLiteral("icon=%1 ").arg(int(QMessageBox::Warning)))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("buttons=%1 ").arg(int(QMessageBox::Ok)))) << seen.toStdString();
    EXPECT_TRUE(seen.endsWith(QString::fromUtf8("caption=Mirelo text=２つ同時には起動できません。")))
        << seen.toStdString();
    first.closeWriteChannel();
    EXPECT_TRUE(first.waitForFinished(kProcessTimeoutMs));
}

TEST(SecondInstance, TheLockIsTriedAgainWhenTheGameWindowLoads) {
    Copies copies;
    QProcess first, second;
    ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
    ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));  // lock busy at its start
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(kProcessTimeoutMs));
    EXPECT_TRUE(Copies::load(second).startsWith(QStringLiteral("load=1 box=0 ")));
}

TEST(SecondInstance, ALockLeftByAKilledCopyIsTakenOver) {
    Copies copies;
    QProcess first, second;
    ASSERT_EQ(copies.start(first, kChildHold), QStringLiteral("held"));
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
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    f.close();
    ASSERT_EQ(copies.start(second, kChildGame), QStringLiteral("ready"));
    EXPECT_TRUE(Copies::load(second).startsWith(QStringLiteral("load=0 box=1 ")));
    first.closeWriteChannel();
    first.waitForFinished(kProcessTimeoutMs);
}

}  // namespace
}  // namespace mirelo::test
