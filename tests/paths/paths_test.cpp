// Where the program finds its files and keeps the player's: installed trees under any prefix,
// the build folder, the per-user data folder made on first use, and the ranking file's place.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>

#include "platform/language.h"
#include "platform/ranking_file.h"
#include "windows/window_routines.h"
#include "windows/message_boxes.h"

namespace mirelo::platform {

using namespace core;
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString clean(const QString& path) { return QDir::cleanPath(path); }

// A scratch folder, and XDG_DATA_HOME pointed into it for the test's length.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        hadDataHome_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(root() + "/data home"));
    }
    void TearDown() override {
        if (hadDataHome_)
            qputenv("XDG_DATA_HOME", oldDataHome_);
        else
            qunsetenv("XDG_DATA_HOME");
        setStartedFromDesktopEntry(false);
    }
    QString root() const { return temp_.path(); }
    QString dataHomeFolder() const { return root() + "/data home/mirelo/"; }
    // An installed tree under `prefix`: the program's folder and the data folder.
    QString installTree(const QString& prefix) {
        const QString bin = prefix + "/bin";
        EXPECT_TRUE(QDir().mkpath(bin));
        EXPECT_TRUE(QDir().mkpath(bin + '/' + kInstalledLayout.data));
        return bin;
    }

    QTemporaryDir temp_;
    QByteArray oldDataHome_;
    bool hadDataHome_ = false;
};

TEST_F(PathsTest, AnInstalledTreeUnderAnyPrefixFindsItsOwnFiles) {
    for (const QString& prefix : {QString("/usr"), QString("/opt/My Games/mirelo 1.0"),
                                  QString("/home/player/unpacked/usr")}) {
        SCOPED_TRACE(prefix.toStdString());
        const QString bin = installTree(root() + prefix);
        const ProgramFiles files(bin);
        ASSERT_TRUE(files.installed());
        const QString data = clean(bin + '/' + kInstalledLayout.data);
        EXPECT_EQ(files.programFolder(), bin + '/');
        EXPECT_EQ(files.helpFile(), data + "/Mirelo.hlp");
        EXPECT_EQ(files.initialRanking(), data + "/Mirelo.Rnk");
        EXPECT_EQ(files.helpViewer(), clean(bin + '/' + kInstalledLayout.viewer) + "/mirelo-help");
        EXPECT_EQ(files.soundModule(),
                  clean(bin + '/' + kInstalledLayout.module) + "/mirelo-sound.so");
        // Every file lies inside the tree, none in the folder the program was built in.
        for (const QString& path : {files.helpFile(), files.helpViewer(), files.soundModule()})
            EXPECT_TRUE(path.startsWith(root() + prefix + '/')) << path.toStdString();
        // The player owns no folder of the tree: the background picture is theirs.
        EXPECT_EQ(files.backgroundFolder(), dataHomeFolder());
    }
}

TEST_F(PathsTest, TheBuildFolderHasEverythingBesideTheProgram) {
    const QString build = root() + "/build";
    ASSERT_TRUE(QDir().mkpath(build));
    const ProgramFiles files(build);
    EXPECT_FALSE(files.installed());
    EXPECT_EQ(files.helpFile(), build + "/Mirelo.hlp");
    EXPECT_EQ(files.helpViewer(), build + "/mirelo-help");
    EXPECT_EQ(files.soundModule(), build + "/mirelo-sound.so");
    EXPECT_EQ(files.backgroundFolder(), build + '/');
    EXPECT_TRUE(files.initialRanking().isEmpty());
}

// The English help and the catalogues lie beside the Japanese help, in both layouts.
TEST_F(PathsTest, TheEnglishHelpAndTheCataloguesBesideTheHelp) {
    const QString build = root() + "/build";
    ASSERT_TRUE(QDir().mkpath(build));
    const QString bin = installTree(root() + "/usr");
    const QString data = clean(bin + '/' + kInstalledLayout.data);
    for (const auto& [folder, helpFolder] : {std::pair{build, build}, std::pair{bin, data}}) {
        const ProgramFiles files(folder);
        EXPECT_EQ(files.translationsFolder(), helpFolder + "/translations/");
        for (const auto& [code, help] : {std::pair{"en", "/Mirelo_en.hlp"}, std::pair{"ja", "/Mirelo.hlp"}}) {
            setProgramLanguage(*languageNamed(QLatin1String(code)));
            EXPECT_EQ(files.helpFile(), helpFolder + help);
        }
    }
}

// Each language is its row and its files: a help in assets/help and, but for the language the
// texts are written in, a catalogue in i18n/ that the build makes and that loads. No help or
// catalogue lies there without a row.
TEST(Languages, EachRowHasItsFilesAndEachFileItsRow) {
    const QString source = QStringLiteral(MIRELO_SOURCE_DIR);
    const QString build = QStringLiteral(MIRELO_BUILD_DIR);
    QStringList helps = QDir(source + "/assets/help").entryList({"*.hlp"}, QDir::Files);
    QStringList catalogues = QDir(source + "/i18n").entryList({"mirelo_*.ts"}, QDir::Files);
    int written = 0;
    for (const Language& language : languages()) {
        SCOPED_TRACE(language.code);
        EXPECT_TRUE(helps.removeOne(QLatin1String(language.helpFile)));
        EXPECT_TRUE(QFile::exists(build + '/' + language.helpFile));
        if (*language.catalogue) {
            EXPECT_TRUE(catalogues.removeOne(QLatin1String(language.catalogue) + ".ts"));
            QTranslator translator;
            EXPECT_TRUE(translator.load(QLatin1String(language.catalogue),
                                        build + '/' + kTranslationsFolderName));
        } else {
            ++written;
        }
        EXPECT_EQ(languageNamed(QString::fromLatin1(language.code).toUpper()), language);
    }
    EXPECT_EQ(written, 1) << "one language is the one the texts are written in";
    EXPECT_EQ(defaultLanguage(), languages().front());
    EXPECT_TRUE(helps.isEmpty()) << helps.join(' ').toStdString();
    EXPECT_TRUE(catalogues.isEmpty()) << catalogues.join(' ').toStdString();
}

TEST_F(PathsTest, TheRunningProgramIsItsOwnFolder) {
    // The test binary lies in the build folder, which holds no installed tree.
    const ProgramFiles& files = ProgramFiles::running();
    EXPECT_EQ(files.programFolder(), AppFolder());
    EXPECT_FALSE(files.installed());
}

TEST_F(PathsTest, TheDataFolderFollowsXdgDataHome) {
    EXPECT_EQ(playerDataFolder(), dataHomeFolder());
}

// A relative or empty XDG_DATA_HOME is no data home at all: the default under the home folder is
// used, never a folder below wherever the game happened to be started.
TEST_F(PathsTest, ARelativeOrEmptyXdgDataHomeIsIgnored) {
    const QString fallback = QDir::homePath() + "/.local/share/mirelo/";
    for (const char* value : {"rel", "./rel", "../rel/x", ""}) {
        SCOPED_TRACE(value);
        qputenv("XDG_DATA_HOME", value);
        EXPECT_EQ(playerDataFolder().toStdString(), fallback.toStdString());
    }
}

// Without HOME and without an absolute XDG_DATA_HOME there is no data folder at all (never one
// below the file system's root), and the menu entry's start makes none.
TEST_F(PathsTest, WithoutHomeAndXdgDataHomeThereIsNoDataFolder) {
    const QByteArray oldHome = qgetenv("HOME");
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    const bool rootHadOne = QFileInfo::exists("/.local/share/mirelo");
    for (const char* dataHome : {static_cast<const char*>(nullptr), "", "relative"}) {
        SCOPED_TRACE(dataHome ? dataHome : "(unset)");
        for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
            SCOPED_TRACE(home ? home : "(unset)");
            dataHome ? qputenv("XDG_DATA_HOME", dataHome) : qunsetenv("XDG_DATA_HOME");
            home ? qputenv("HOME", home) : qunsetenv("HOME");
            EXPECT_EQ(playerDataFolder(), QString());
            setStartedFromDesktopEntry(true);
            setStartedFromDesktopEntry(false);
        }
    }
    if (hadHome) qputenv("HOME", oldHome);
    EXPECT_EQ(QFileInfo::exists("/.local/share/mirelo"), rootHadOne)
        << "the menu's start made a data folder at the root";
}

TEST_F(PathsTest, FirstUseMakesTheDataFolderWithTheShippedEmptyRanking) {
    const QString shipped = root() + "/Mirelo.Rnk";
    ASSERT_TRUE(QFile::copy(MIRELO_SHIPPED_RANKING, shipped));
    // As a package installs it: read-only to the player.
    ASSERT_TRUE(QFile::setPermissions(shipped, QFile::ReadOwner | QFile::ReadOther));
    const QString folder = root() + "/a/b/mirelo";
    ASSERT_TRUE(preparePlayerDataFolder(folder, shipped));
    const QString ranking = folder + "/Mirelo.Rnk";
    EXPECT_EQ(readAll(ranking), readAll(MIRELO_SHIPPED_RANKING));
    EXPECT_TRUE(QFileInfo(ranking).isWritable()) << "the game could not save the ranking";
    Ranking table{};
    EXPECT_EQ(saveRankingFile(table, ranking), 0);
}

TEST_F(PathsTest, APlayersRankingIsNeverReplaced) {
    const QString shipped = root() + "/Mirelo.Rnk";
    ASSERT_TRUE(QFile::copy(MIRELO_SHIPPED_RANKING, shipped));
    const QString folder = root() + "/mirelo";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ranking = folder + "/Mirelo.Rnk";
    const QByteArray theirs = "theirs\r\n 900 \r\n 3 \r\n";
    ASSERT_TRUE(writeFile(ranking, theirs));
    ASSERT_TRUE(preparePlayerDataFolder(folder, shipped));
    EXPECT_EQ(readAll(ranking), theirs);

    // A link to a ranking elsewhere, even a dangling one, stays as the player made it.
    ASSERT_TRUE(QFile::remove(ranking));
    ASSERT_TRUE(QFile::link(root() + "/elsewhere/Mirelo.Rnk", ranking));
    ASSERT_TRUE(preparePlayerDataFolder(folder, shipped));
    EXPECT_TRUE(QFileInfo(ranking).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(root() + "/elsewhere/Mirelo.Rnk"));
}

TEST_F(PathsTest, AFolderThatCannotBeMadeIsReported) {
    ASSERT_TRUE(writeFile(root() + "/plain", "a file where a folder should be"));
    EXPECT_FALSE(preparePlayerDataFolder(root() + "/plain/mirelo", MIRELO_SHIPPED_RANKING));
}

TEST_F(PathsTest, TheShippedRankingIsAnEmptyTableInTheFileFormat) {
    Ranking table;
    for (RankRec& rec : table) rec = RankRec{"old", 123, 4};
    ASSERT_EQ(loadRankingFile(table, MIRELO_SHIPPED_RANKING), 0);
    for (const RankRec& rec : table) {
        EXPECT_EQ(rec.Name, "");
        EXPECT_EQ(rec.Score, 0);
        EXPECT_EQ(rec.Level, 0);
    }
    const std::string bytes = rankingFileBytes(Ranking{});
    EXPECT_EQ(readAll(MIRELO_SHIPPED_RANKING), QByteArray(bytes.data(), qsizetype(bytes.size())));
}

// From a shell the ranking is the working folder's; from the menu entry the data folder's, both
// for reading and writing, whatever the working folder holds.
TEST_F(PathsTest, TheRankingFileIsTheWorkingFoldersUnlessStartedFromTheMenu) {
    const QString work = root() + "/work";
    ASSERT_TRUE(QDir().mkpath(work));
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    Ranking here{};
    here[0] = RankRec{"here", 700, 2};
    ASSERT_EQ(saveRankingFile(here, work + "/Mirelo.Rnk"), 0);

    EXPECT_EQ(rankingFilePath(), "Mirelo.Rnk");
    Ranking read{};
    windows::loadRanking(read, nullptr);
    EXPECT_EQ(read[0].Name, "here");

    setStartedFromDesktopEntry(true);
    EXPECT_EQ(rankingFilePath(), dataHomeFolder() + "Mirelo.Rnk");
    EXPECT_TRUE(QFileInfo(dataHomeFolder()).isDir()) << "the data folder was not made at start";
    Ranking menu{};
    menu[0] = RankRec{"menu", 300, 1};
    windows::saveRanking(menu, nullptr);
    Ranking back{};
    ASSERT_EQ(loadRankingFile(back, dataHomeFolder() + "Mirelo.Rnk"), 0);
    EXPECT_EQ(back[0].Name, "menu");
    Ranking stillHere{};
    ASSERT_EQ(loadRankingFile(stillHere, work + "/Mirelo.Rnk"), 0);
    EXPECT_EQ(stillHere[0].Name, "here") << "the menu's start wrote into the working folder";
    QDir::setCurrent(oldCurrent);
}

}  // namespace
}  // namespace mirelo::platform
