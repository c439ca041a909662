// Where the program finds its own files and keeps the player's: every path the game uses.
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/language.h"
#include "platform/ranking_file.h"

// The installed tree's folders relative to the program's own, from the install rules.
#ifndef MIRELO_DATA_FROM_BIN
#error "MIRELO_DATA_FROM_BIN must name the data folder relative to the program's folder"
#endif

namespace mirelo::platform {

QString withTrailingSeparator(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')) &&
           path.at(path.size() - 2) == QLatin1Char('/'))
        path.chop(1);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString AppFolder() { return withTrailingSeparator(QCoreApplication::applicationDirPath()); }

const InstalledLayout kInstalledLayout = {MIRELO_DATA_FROM_BIN, MIRELO_MODULE_FROM_BIN,
                                          MIRELO_LIBEXEC_FROM_BIN};

namespace {
bool gFromMenu = false;

// `relative` below `folder`, cleaned of "..", ending in one separator.
QString below(const QString& folder, const char* relative) {
    return withTrailingSeparator(QDir::cleanPath(folder + QLatin1String(relative)));
}
}  // namespace

ProgramFiles::ProgramFiles(const QString& programFolder)
    : programFolder_(withTrailingSeparator(programFolder)),
      dataFolder_(below(programFolder_, kInstalledLayout.data)),
      installed_(QFileInfo(dataFolder_).isDir()) {}

const ProgramFiles& ProgramFiles::running() {
    static const ProgramFiles files(QCoreApplication::applicationDirPath());
    return files;
}

QString ProgramFiles::helpFile() const {
    return (installed_ ? dataFolder_ : programFolder_) +
           QLatin1String(programLanguage().helpFile);
}

QString ProgramFiles::translationsFolder() const {
    return (installed_ ? dataFolder_ : programFolder_) + QLatin1String(kTranslationsFolderName) +
           QLatin1Char('/');
}

QString ProgramFiles::helpViewer() const {
    return (installed_ ? below(programFolder_, kInstalledLayout.viewer) : programFolder_) +
           QLatin1String(kHelpViewerName);
}

QString ProgramFiles::soundModule() const {
    return (installed_ ? below(programFolder_, kInstalledLayout.module) : programFolder_) +
           QLatin1String(kSoundModuleName);
}

QString ProgramFiles::initialRanking() const {
    return installed_ ? dataFolder_ + QLatin1String(kRankingFileName) : QString();
}

QString ProgramFiles::backgroundFolder() const {
    return installed_ ? playerDataFolder() : programFolder_;
}

QString playerDataFolder() {
    // A data home that is not an absolute path counts as unset, as the XDG base folders are
    // defined (Qt would take it relative to the working folder): the default below the home
    // folder is used.
    // Without either there is none: Qt's home would be the file system's root.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString home = qEnvironmentVariable("HOME");
    QString base;
    if (QDir::isAbsolutePath(dataHome))
        base = dataHome;
    else if (QDir::isAbsolutePath(home))
        base = home + QLatin1String("/.local/share");
    else
        return {};
    return withTrailingSeparator(QDir::cleanPath(base + QLatin1String("/mirelo")));
}

void setStartedFromDesktopEntry(bool fromMenu) {
    gFromMenu = fromMenu;
    const QString folder = playerDataFolder();
    if (fromMenu && !folder.isEmpty())
        preparePlayerDataFolder(folder, ProgramFiles::running().initialRanking());
}

bool startedFromDesktopEntry() { return gFromMenu; }

QString rankingFilePath() {
    const QString name = QLatin1String(kRankingFileName);
    return gFromMenu ? playerDataFolder() + name : name;
}

bool preparePlayerDataFolder(const QString& folder, const QString& initialRanking) {
    if (!QDir().mkpath(folder)) return false;
    const QString ranking = withTrailingSeparator(folder) + QLatin1String(kRankingFileName);
    // Any entry of that name, even a broken link or a folder, is the player's: never replaced.
    if (QFileInfo(ranking).exists() || QFileInfo(ranking).isSymLink()) return true;
    if (!initialRanking.isEmpty() && QFile::copy(initialRanking, ranking))
        // The shipped copy may be read-only; the player's must take the game's writes.
        QFile::setPermissions(
            ranking, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

}  // namespace mirelo::platform
