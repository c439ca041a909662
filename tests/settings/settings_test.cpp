// The player's options file: what is written is read back, anything else gives the defaults.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/settings.h"

namespace mirelo::test {
namespace {

using platform::KeyAction;
using platform::Options;

// Three bindings that try the file format from different sides: a plain letter, a label outside
// ASCII, and a zero scan code with a label full of characters that have a meaning in an INI file
// (quotes, equals sign, semicolon, brackets).
Options everythingSet() {
    Options o;
    o.colourMarks = o.highContrast = o.pauseOnFocusLoss = o.showPaused = true;
    o.binding(KeyAction::Left) = {38, Qt::Key_A, QStringLiteral("A")};
    o.binding(KeyAction::Swap) = {65, Qt::Key_Space, QStringLiteral("スペース")};
    o.binding(KeyAction::Pause) = {0, Qt::Key_P, QStringLiteral("P = \"pause\"; [x]")};
    return o;
}

// The ASSERT macros need a function returning void, and a failure leaves only this helper: the
// calling test runs on, marked as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// `dir` must stay declared before `path`, which is initialised from it. Only the temporary folder
// exists at first; its `mirelo` subfolder does not, so a test that puts raw bytes, a folder or a
// pipe there makes the parents itself.
struct Folder {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("mirelo/mirelo.conf"));
};

TEST(SettingsFile, WhatIsWrittenIsReadBack) {
    Folder f;
    // Both rounds use one path: the first write has to make the missing `mirelo` folder, the
    // second goes over a file already there.
    for (const Options& o : {Options{}, everythingSet()}) {
        QString error;
        ASSERT_TRUE(platform::writeSettings(f.path, o, &error)) << error.toStdString();
        const platform::SettingsRead read = platform::readSettings(f.path);
        EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
        EXPECT_EQ(read.options, o);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(f.dir.filePath(QStringLiteral("mirelo"))).entryList(QDir::Files),
              QStringList{QStringLiteral("mirelo.conf")});
}

TEST(SettingsFile, NoFileGivesTheDefaultsQuietly) {
    Folder f;
    // Neither the file nor its folder exists here. That counts as no problem, unlike a file that
    // is there but cannot be used.
    const platform::SettingsRead read = platform::readSettings(f.path);
    EXPECT_TRUE(read.problem.isEmpty());
    EXPECT_EQ(read.options, Options{});
}

TEST(SettingsFile, ADamagedOrNewerFileGivesTheDefaultsAndSaysWhy) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The binary case gives its length because it begins with a zero byte, where a plain C string
    // would end: nine bytes are written out and the tenth is the literal's own terminator. In the
    // last case left and right share both codes, 38 and 65.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"binary", QByteArray("\x00\xff\xfe[\x01=\x02\n\x00", 10)},
        {"no version", "[General]\ncolourMarks=true\n"},
        {"a version that is no number", "[General]\nversion=one\ncolourMarks=true\n"},
        {"a later version", "[General]\nversion=2\ncolourMarks=true\n"},
        {"a switch that is no truth value", "[General]\nversion=1\ncolourMarks=yes\n"},
        {"a key code that is no number",
         "[General]\nversion=1\n[keys]\nleft\\scanCode=abc\nleft\\key=65\n"},
        {"a key code out of range",
         "[General]\nversion=1\n[keys]\nleft\\scanCode=99999999\nleft\\key=65\n"},
        {"one key for two actions",
         "[General]\nversion=1\n[keys]\nleft\\scanCode=38\nleft\\key=65\nright\\scanCode=38\n"
         "right\\key=65\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so nothing an earlier one left can affect the next.
        Folder f;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f.path).absolutePath()));
        writeFile(f.path, c.bytes);
        const platform::SettingsRead read = platform::readSettings(f.path);
        EXPECT_FALSE(read.problem.isEmpty()) << c.what;
        EXPECT_EQ(read.options, Options{}) << c.what;
    }
}

TEST(SettingsFile, AFolderOrAPipeInItsPlaceIsNotReadAndDoesNotHold) {
    Folder f;
    ASSERT_TRUE(QDir().mkpath(f.path));  // a folder of that name
    EXPECT_FALSE(platform::readSettings(f.path).problem.isEmpty());
    Folder g;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(g.path).absolutePath()));
    // Mode 0600 lets the owner open the pipe, so permissions are not what makes the read report a
    // problem.
    ASSERT_EQ(::mkfifo(QFile::encodeName(g.path).constData(), 0600), 0);
    // Opening a pipe for reading would wait for a writer: the read must come back at once.
    const platform::SettingsRead read = platform::readSettings(g.path);
    EXPECT_FALSE(read.problem.isEmpty());
    EXPECT_EQ(read.options, Options{});
}

TEST(SettingsFile, AnUnreadableFileGivesTheDefaults) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Folder f;
    // A valid file with other than default options: getting the defaults back then shows that its
    // content was not used.
    ASSERT_TRUE(platform::writeSettings(f.path, everythingSet()));
    // Mode 0 shuts out the owner too. The temporary folder can still be cleared, since removing a
    // file depends on its folder's permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(f.path).constData(), 0), 0);
    const platform::SettingsRead read = platform::readSettings(f.path);
    EXPECT_FALSE(read.problem.isEmpty());
    EXPECT_EQ(read.options, Options{});
}

TEST(SettingsFile, AFailedWriteLeavesTheOldFileWhole) {
    Folder f;
    const Options old = everythingSet();
    ASSERT_TRUE(platform::writeSettings(f.path, old));
    // The new file cannot be made where it is written before the rename.
    ASSERT_TRUE(QDir().mkpath(f.path + QStringLiteral(".new/blocked")));
    QString error;
    // The name with `.new` is now a folder, which cannot be opened as a file, and the entry inside
    // keeps a plain remove from clearing it away.
    EXPECT_FALSE(platform::writeSettings(f.path, Options{}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(platform::readSettings(f.path).options, old);
}

TEST(SettingsFile, AWriteReplacesTheFileInOneStep) {
    Folder f;
    ASSERT_TRUE(platform::writeSettings(f.path, everythingSet()));
    QFile before(f.path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    ASSERT_FALSE(old.isEmpty());
    // Back to the start, so that the second readAll goes through the same open file from its first
    // byte. After a rename that handle still refers to the old file, while the path leads to the
    // new one.
    ASSERT_TRUE(before.seek(0));
    ASSERT_TRUE(platform::writeSettings(f.path, Options{}));
    // A reader that had the old file open still reads all of it: the file was replaced, never
    // emptied and rewritten in place.
    EXPECT_EQ(before.readAll(), old);
    EXPECT_EQ(platform::readSettings(f.path).options, Options{});
}

TEST(OptionsStore, ADamagedFileIsSaidInOneLineOnStandardError) {
    Folder f;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(f.path).absolutePath()));
    writeFile(f.path, "[General]\nversion=7\n");
    const QString errPath = f.dir.filePath(QStringLiteral("stderr"));
    // Text already buffered goes out to the real standard error first, or it would land in the
    // file and upset the line count.
    std::fflush(stderr);
    // Descriptor 2 is kept here to be put back later. No ASSERT stands between the two dup2 calls:
    // its early return would leave the rest of the run writing into the file.
    const int saved = ::dup(2);
    const int file = ::open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT, 0600);
    ::dup2(file, 2);
    platform::OptionsStore store;
    store.load(f.path);
    // Flushed while descriptor 2 still leads to the file, so that buffered output is caught there.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    QFile err(errPath);
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    const QByteArray said = err.readAll();
    // One line break means one message, and the next check wants the file's path in it.
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QFile::encodeName(f.path))) << said.toStdString();
    EXPECT_EQ(store.options(), Options{});
}

}  // namespace
}  // namespace mirelo::test
