// The help command: the help file's path reaches the viewer as exactly one argument whatever the
// program's folder holds, the game does not wait, and a missing viewer gives a message box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <ostream>

#include "platform/help.h"
#include "windows/window_routines.h"
#include "windows/message_boxes.h"
#include "platform/paths.h"
#include "tests/support/box_answerer.h"

// Readable failure output for paths.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using namespace mirelo::platform;
using namespace mirelo::windows;

constexpr char kStubOut[] = "MIRELO_HELP_STUB_OUT";
constexpr char kStubRelease[] = "MIRELO_HELP_STUB_RELEASE";
constexpr char kChildMarker[] = "MIRELO_HELP_TEST_CHILD";
// Generous: a detached process on a loaded machine may take a while to write its record.
constexpr int kWaitMs = 30000;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QString& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// The arguments the stub viewer recorded in `path`, once it has written them.
std::optional<QStringList> waitForStubRecord(const QString& path) {
    QDeadlineTimer deadline(kWaitMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired()) return std::nullopt;
        QTest::qWait(10);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray countLine = file.readLine();
    QByteArray rest = file.readAll();
    QStringList args;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\0');
        if (end < 0) return std::nullopt;  // an argument without its terminator
        args << QString::fromLocal8Bit(rest.left(end));
        rest.remove(0, end + 1);
    }
    if (countLine.trimmed().toInt() != args.size()) return std::nullopt;
    return args;
}

// Copies `file` into `folder` under the same name, keeping it executable.
QString copyInto(const QString& file, const QString& folder) {
    const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
    QFile::remove(target);
    if (!QFile::copy(file, target)) return {};
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ReadOwner);
    return target;
}

// Folder names a shell or a quoted command line would take apart or act on.
const char* const kHostileFolders[] = {
    "with blank",
    "two  blanks and trailing blank ",
    "double\"quote\"s",
    "single 'quotes'",
    "dollar $HOME and ${PATH}",
    "semi;colon; touch injected-semicolon",
    "$(touch injected-subshell)",
    "`touch injected-backtick`",
    "pipe | and && and > redirect < in",
    "glob * ? [ab]",
    "back\\slash \\\" mixed",
    "ゲーム フォルダ「日本語」",
    "-leading dash",
    "line\nbreak",
};

class HelpCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        // Anything a shell might run would land in the current folder: make it ours to check.
        oldCurrent_ = QDir::currentPath();
        QDir::setCurrent(temp_.path());
    }
    void TearDown() override {
        EXPECT_TRUE(QDir(temp_.path()).entryList({"injected*"}, QDir::Files).isEmpty())
            << "something ran a shell command";
        QDir::setCurrent(oldCurrent_);
    }
    QString makeFolder(const QString& name) {
        const QString path = QDir(temp_.path()).filePath(name);
        return QDir().mkpath(path) ? path : QString();
    }
    QTemporaryDir temp_;
    QString oldCurrent_;
};

TEST_F(HelpCommand, ViewerIsMireloHelpBesideTheProgramUnlessTheEnvironmentNamesAnother) {
    struct Case {
        std::optional<QString> env;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, AppFolder() + "mirelo-help"},
        {QString(), AppFolder() + "mirelo-help"},  // set but empty: as if unset
        {"/opt/other viewer/show-help", "/opt/other viewer/show-help"},
        {"xdg-open", "xdg-open"},
    };
    for (const Case& c : cases) {
        std::optional<ScopedEnv> env;
        if (c.env)
            env.emplace(kHelpViewerVariable, *c.env);
        else
            qunsetenv(kHelpViewerVariable);
        EXPECT_EQ(helpViewerProgram(), c.expected) << c.env.value_or("(unset)").toStdString();
    }
}

TEST_F(HelpCommand, HelpFileIsMireloHlpInTheFolder) {
    struct Case {
        QString folder;
        QString expected;
    };
    const Case cases[] = {
        {"/usr/games/mirelo", "/usr/games/mirelo/Mirelo.hlp"},
        {"/usr/games/mirelo/", "/usr/games/mirelo/Mirelo.hlp"},
        {"/", "/Mirelo.hlp"},
        {"/a b/\"c\"/", "/a b/\"c\"/Mirelo.hlp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helpFilePath(c.folder), c.expected) << c.folder.toStdString();
    EXPECT_EQ(helpViewerArguments("/a b/$x; y/Mirelo.hlp"), QStringList{"/a b/$x; y/Mirelo.hlp"});
}

// The viewer and the help file both lie in a hostile folder; the viewer must get the path whole.
TEST_F(HelpCommand, HelpPathReachesTheViewerAsExactlyOneArgument) {
    int n = 0;
    for (const char* name : kHostileFolders) {
        SCOPED_TRACE(name);
        const QString folder = makeFolder(QString::fromUtf8(name));
        ASSERT_FALSE(folder.isEmpty());
        const QString stub = copyInto(MIRELO_HELP_STUB, folder);
        ASSERT_FALSE(stub.isEmpty());
        const QString out = QDir(temp_.path()).filePath(QString("record-%1").arg(n++));
        ScopedEnv viewer(kHelpViewerVariable, stub);
        ScopedEnv record(kStubOut, out);

        const QString helpFile = helpFilePath(folder);
        EXPECT_TRUE(openHelpFile(nullptr, helpFile));
        const auto args = waitForStubRecord(out);
        if (!args) {
            ADD_FAILURE() << "the viewer left no record";
            continue;
        }
        EXPECT_EQ(*args, QStringList{helpFile});
    }
}

// The whole command as the game runs it: a copy of this program in a hostile folder asks for
// the help contents, so the path comes from the real AppFolder().
TEST_F(HelpCommand, ProgramInAHostileFolderGivesItsHelpFileToTheViewer) {
    const QString self = QCoreApplication::applicationFilePath();
    int n = 0;
    for (const char* name : {"Program Files (x86)/Mirelo \"1.0\"", "$HOME; rm -rf x & 'q'"}) {
        SCOPED_TRACE(name);
        const QString folder = makeFolder(QString::fromUtf8(name));
        ASSERT_FALSE(folder.isEmpty());
        const QString copy = copyInto(self, folder);
        ASSERT_FALSE(copy.isEmpty());
        const QString out = QDir(temp_.path()).filePath(QString("child-record-%1").arg(n++));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildMarker, "1");
        env.insert(kHelpViewerVariable, MIRELO_HELP_STUB);
        env.insert(kStubOut, out);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProgram(copy);
        child.setArguments({"--gtest_filter=HelpContentsChild.StartsTheViewer"});
        child.start();
        ASSERT_TRUE(child.waitForFinished(kWaitMs)) << "the copied program did not finish";
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

        const auto args = waitForStubRecord(out);
        ASSERT_TRUE(args.has_value()) << "the viewer left no record";
        EXPECT_EQ(*args, QStringList{QDir(folder).filePath("Mirelo.hlp")});
    }
}

// Run only inside the copy started by the test above.
TEST(HelpContentsChild, StartsTheViewer) {
    if (!qEnvironmentVariableIsSet(kChildMarker)) GTEST_SKIP() << "runs inside the copied program";
    EXPECT_TRUE(openHelpContents(nullptr));
}

TEST_F(HelpCommand, GameDoesNotWaitForTheViewer) {
    const QString out = QDir(temp_.path()).filePath("record");
    const QString release = QDir(temp_.path()).filePath("release");
    ScopedEnv viewer(kHelpViewerVariable, MIRELO_HELP_STUB);
    ScopedEnv record(kStubOut, out);
    ScopedEnv hold(kStubRelease, release);

    ASSERT_TRUE(openHelpContents(nullptr));
    // The stub is still holding back: the command returned without waiting for it.
    EXPECT_FALSE(QFileInfo::exists(out));
    QFile(release).open(QIODevice::WriteOnly);
    const auto args = waitForStubRecord(out);
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, QStringList{helpFilePath(AppFolder())});
}

using mirelo::testing::BoxAnswerer;
using mirelo::testing::SeenBox;

TEST_F(HelpCommand, MissingViewerGivesAMessageAndTheGameGoesOn) {
    const QString folder = makeFolder("viewer folder");
    const QString notExecutable = QDir(folder).filePath("plain file");
    {
        QFile file(notExecutable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a program\n");
    }
    QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner);
    struct Case {
        QString viewer;
        QString reason;
    };
    const Case cases[] = {
        {QDir(folder).filePath("no such viewer"), "見つかりません"},
        {"mirelo-help-no-such-viewer-on-path", "見つかりません"},
        {folder, "実行できません"},
        {notExecutable, "実行できません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewer.toStdString());
        ScopedEnv viewer(kHelpViewerVariable, c.viewer);
        BoxAnswerer answerer;
        EXPECT_FALSE(openHelpContents(nullptr));
        const SeenBox& box = answerer.box();
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.caption, "Mirelo");
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_TRUE(box.text.startsWith("ヘルプを開けませんでした。")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.reason)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.viewer)) << box.text.toStdString();
    }
    // The program goes on: with a viewer in place the next request opens the help.
    const QString out = QDir(temp_.path()).filePath("record");
    ScopedEnv viewer(kHelpViewerVariable, MIRELO_HELP_STUB);
    ScopedEnv record(kStubOut, out);
    EXPECT_TRUE(openHelpContents(nullptr));
    EXPECT_TRUE(waitForStubRecord(out).has_value());
}

}  // namespace
