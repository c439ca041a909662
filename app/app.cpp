// The program: the one game, its windows, the hand-over between them and the program's end.
#include "app/app.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/desktop.h"
#include "platform/errors.h"
#include "platform/help.h"
#include "platform/ranking_file.h"
#include "platform/signals.h"
#include "platform/single_instance.h"
#include "windows/frmver.h"
#include "windows/mainfrm.h"
#include "windows/mainfrm_record.h"
#include "windows/mainfrm_replay.h"
#include "windows/rank.h"
#include "windows/splashform.h"
#include "windows/message_boxes.h"
#include "windows/modal.h"
#include "windows/window_routines.h"

namespace mirelo::app {

using namespace core;
using namespace platform;
using namespace windows;

namespace {

constexpr char kRecordFolderFailed[] =
    QT_TRANSLATE_NOOP("App", "記録用のフォルダに書き込めないため、ゲームは記録されません。");
constexpr char kReplayFailed[] = QT_TRANSLATE_NOOP("App", "この記録は再生できません。");
constexpr char kOpenRecording[] = QT_TRANSLATE_NOOP("App", "記録を開く");
constexpr char kRecordingFiles[] = QT_TRANSLATE_NOOP("App", "記録");
constexpr char kAllFiles[] = QT_TRANSLATE_NOOP("App", "すべてのファイル");
constexpr char kNoDataFolder[] =
    QT_TRANSLATE_NOOP("App", "ハイスコアを保存するフォルダがありません。\n"
    "環境変数 HOME または XDG_DATA_HOME を設定してから起動してください。");

void bringToFront(QWidget& window) {
    window.show();
    window.raise();
    windows::activateWhenSafe(window);
}

}  // namespace

App::App(QObject* parent) : QObject(parent) {}

App::~App() {
    onDisplayLost({});
    destroying_ = true;
    stopRankingRetries();
    // Windows go without their close handling: nothing is written from here.
    if (splash_) splash_->setSaveOnClose(false);
    delete gameWindow_.data();
    delete rank_.data();
    delete version_.data();
    delete splash_.data();
}

void App::watchWindows() {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    onDisplayLost([this] { endOnDisplayLost(); });
    qApp->installEventFilter(this);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        maybeQuit();
    return QObject::eventFilter(watched, event);
}

void App::start() {
    watchWindows();
    connect(new EndSignals(this), &EndSignals::received, this, &App::endOnSignal);

    auto* splash = new windows::SplashForm(game_.ranking);
    splash_ = splash;
    connect(splash, &windows::SplashForm::startRequested, this, &App::startGame);
    connect(splash, &windows::SplashForm::hiScoreRequested, this, &App::showRankModal);
    connect(splash, &windows::SplashForm::versionRequested, this, &App::showVersion);
    connect(splash, &windows::SplashForm::helpRequested, this, &App::openHelp);
    if (!rankingWrites_) splash->setSaveOnClose(false);
    connect(splash, &QObject::destroyed, this, &App::maybeQuit);
    splash->load();
    bringToFront(*splash);
    // What earlier runs could not write (the ranking was locked) is written now.
    if (rankingWrites_ && programRankingFile(game_.ranking).pendingFound()) saveRankingNow();
    checkRecordFolder();

#ifdef MIRELO_TEST_HOOKS
    // The tests of the whole program start it straight into a name entry: the score given is
    // placed (at level 1) as a game that has just ended places it, and its name entry opens.
    // Only builds with the tests have it, so a packaged game cannot be handed a score.
    bool testEntry = false;
    const int testScore = qEnvironmentVariableIntValue("MIRELO_TEST_RANK_IN", &testEntry);
    if (testEntry) {
        QTimer::singleShot(0, this, [this, testScore] {
            game_.Score = testScore;
            game_.Level = 1;
            if (const int row = game_.RankInPlace(); row >= 0) openRankEntry(row, {});
        });
    }
#endif
}

void App::refuseWithoutDataFolder() {
    ending_ = true;
    std::fprintf(stderr, "mirelo: no data folder for the ranking: neither HOME nor "
                         "XDG_DATA_HOME is set to an absolute path\n");
    openMessage(nullptr, QMessageBox::Critical, QCoreApplication::translate("App", kNoDataFolder), QMessageBox::Ok,
                [self = QPointer<App>(this)](int) {
                    if (self) self->endAtOnce(1);
                });
}

void App::checkRecordFolder() {
    if (recordFolder_.isEmpty()) return;
    QString reason;
    if (windows::prepareRecordFolder(recordFolder_, &reason)) return;
    const QString folder = recordFolder_;
    recordFolder_.clear();
    openMessage(splash_, QMessageBox::Warning,
                QCoreApplication::translate("App", kRecordFolderFailed) + QStringLiteral("\n") + folder +
                    QStringLiteral("\n") + reason,
                QMessageBox::Ok);
}

namespace {

// Only a regular file (or a link to one) is read: a pipe would hold the program before any
// window shows, and a device such as /dev/zero would never end.
std::optional<windows::ReplayScript> openRecordingFile(const QString& file, QString* error) {
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = file + QStringLiteral(": not a regular file");
        return std::nullopt;
    }
    return windows::readReplay(file, error);
}

QString replayRefusal(const QString& file, const QString& error) {
    return QCoreApplication::translate("App", kReplayFailed) + QStringLiteral("\n") + file +
           QStringLiteral("\n") + error;
}

}  // namespace

bool App::startReplay(const QString& file) {
    setRankingWritesEnabled(false);
    recordFolder_.clear();
    watchWindows();
    QString error;
    std::optional<windows::ReplayScript> commands = openRecordingFile(file, &error);
    if (!commands) {
        ending_ = true;
        openMessage(nullptr, QMessageBox::Warning,
                    QCoreApplication::translate("App", kReplayFailed) + QStringLiteral("\n") + file +
                        QStringLiteral("\n") + error,
                    QMessageBox::Ok, [self = QPointer<App>(this)](int) {
                        if (self) self->endAtOnce(2);
                    });
        return false;
    }
    playInNewWindow(std::move(*commands));
    return true;
}

void App::playInNewWindow(windows::ReplayScript commands) {
    auto* window = new windows::MainFrm(game_, *this);
    gameWindow_ = window;
    auto* replay = new windows::GameReplay(*window, game_, *this, std::move(commands));
    replay_ = replay;
    window->setSource(*replay);
    replay->start();
    if (gameWindow_) bringToFront(*window);
}

void App::openRecording() {
    if (ending_ || !gameWindow_ || beforeReplay_) return;
    // Qt's own dialog, in the program's language, starting where the recordings go.
    auto* dialog = new QFileDialog(
        gameWindow_, QCoreApplication::translate("App", kOpenRecording),
        recordFolder_.isEmpty() ? QDir::homePath() : recordFolder_,
        QCoreApplication::translate("App", kRecordingFiles) + QStringLiteral(" (*.scn);;") +
            QCoreApplication::translate("App", kAllFiles) + QStringLiteral(" (*)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    windows::keepWithParent(*dialog, gameWindow_);
    // Once the dialog is done with its answer: the game window it stands on goes.
    connect(
        dialog, &QFileDialog::fileSelected, this,
        [this](const QString& file) { watchFromMenu(file); }, Qt::QueuedConnection);
    dialog->open();
}

void App::watchFromMenu(const QString& file) {
    if (ending_ || !gameWindow_ || beforeReplay_) return;
    QString error;
    std::optional<windows::ReplayScript> commands = openRecordingFile(file, &error);
    if (!commands) {
        // The game stays as the menu left it, paused.
        openMessage(gameWindow_, QMessageBox::Warning, replayRefusal(file, error),
                    QMessageBox::Ok);
        return;
    }
    // The game in play ends as at the program's end: its recording is written as it stands.
    delete gameWindow_.data();
    gameWindow_ = nullptr;
    // The replay plays on the program's game: what it changes (the ranking above all) is put
    // back afterwards, and nothing is written meanwhile.
    beforeReplay_ = game_;
    writesBeforeReplay_ = rankingWrites_;
    rankingWrites_ = false;
    playInNewWindow(std::move(*commands));
}

void App::backFromReplay() {
    if (!beforeReplay_ || ending_) return;
    // The replay's name entry closes first.
    if (rank_ && rank_->isVisible()) {
        connect(rank_.data(), &QDialog::finished, this, &App::backFromReplay,
                Qt::UniqueConnection);
        return;
    }
    game_ = *beforeReplay_;
    beforeReplay_.reset();
    rankingWrites_ = writesBeforeReplay_;
    startGame();
}

void App::startGame() {
    if (ending_) return;
    if (!gameWindow_) {
        auto* window = new windows::MainFrm(game_, *this);
        gameWindow_ = window;
        window->recordInto(recordFolder_);
        // Another copy runs: once its message is answered, the program ends without any saving.
        const bool loaded = window->load(
            [self = QPointer<App>(this)] {
                if (self) self->endAtOnce(0);
            },
            splash_);
        if (!loaded) {
            ending_ = true;
            if (splash_) splash_->setSaveOnClose(false);
            delete window;
            return;
        }
    }
    game_.setTimerEnabled(true);
    bringToFront(*gameWindow_);
}

void App::showRankModal() {
    if (ending_) return;
    // A view opened from the game menu is reopened here, modally.
    if (rank_) rank_->close();
    auto* dialog = new windows::Rank(game_.ranking, splash_);
    windows::keepWithParent(*dialog, splash_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, &App::activateTitle);
    rank_ = dialog;
    dialog->show();
}

void App::showRankView() {
    if (ending_) return;
    if (rank_ && rank_->isVisible()) {
        bringToFront(*rank_);
        return;
    }
    auto* dialog = new windows::Rank(game_.ranking);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    windows::giveKeyboardBackOnClose(*dialog);
    // It may be the last window the program has open.
    connect(dialog, &QObject::destroyed, this, &App::maybeQuit);
    rank_ = dialog;
    bringToFront(*dialog);
}

void App::openRankEntry(int row, std::function<void()> closed) {
    rankEntry(row, nullptr, std::move(closed));
}

void App::openRecordedNameEntry(int row, const std::optional<std::string>& typed,
                                std::function<void()> closed) {
    rankEntry(row, &typed, std::move(closed));
}

void App::rankEntry(int row, const std::optional<std::string>* typed,
                    std::function<void()> closed) {
    if (ending_) return;
    // A view still open (from the game menu, or the title window's modal one under this tick)
    // closes; view mode stores nothing. The entry window is built anew on the updated table.
    if (rank_) {
        rank_->close();
        rank_ = nullptr;
    }
    QWidget* parent = splash_ && splash_->isVisible() ? splash_.data() : nullptr;
    auto* dialog = new windows::Rank(game_.ranking, parent);
    windows::keepWithParent(*dialog, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A replay's entry only shows the name: nothing of it is this run's own, nor written.
    if (!typed) connect(dialog, &windows::Rank::nameStored, this, &App::nameStored);
    rank_ = dialog;
    dialog->placeNameBox(row);
    if (typed) {
        // A replay shows the name as it was typed.
        if (*typed) dialog->nameBox()->setText(QString::fromUtf8(**typed));
        dialog->nameBox()->setReadOnly(true);
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, [this, closed = std::move(closed)] {
        // The player has just closed it, so the program is in front: its title window (if still
        // open) becomes the active window again.
        activateTitle();
        if (closed) closed();
    });
    dialog->show();
}

void App::showVersion() {
    if (ending_) return;
    // A window that has just closed itself (a press on another window of the program closes it
    // before that press's click asks for it again) is on its way out: a new one takes its place.
    if (!version_ || !version_->isVisible()) {
        version_ = new windows::FrmVer();
        windows::giveKeyboardBackOnClose(*version_);
    }
    bringToFront(*version_);
}

void App::openHelp() {
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = splash_;
    openHelpContents(parent);
}

void App::endProgram() {
    if (ending_) return;
    ending_ = true;
    if (splash_) splash_->setSaveOnClose(false);
    keepScoreOfLostGame();
    finalSave([this] { endAtOnce(0); });
}

void App::keepScoreOfLostGame() {
    // Its recording ends where the game stood, before the score is placed.
    if (gameWindow_) gameWindow_->finishRecording();
    const int row = game_.RankInAtProgramEnd();
    if (row < 0) return;
    RankRec& entry = game_.ranking[static_cast<size_t>(row)];
    encodeName(windows::Rank::openingName(), entry.Name);
    programRankingFile(game_.ranking).entryAdded(entry);
}

void App::gameWindowClosed() {
    // The game window was in front: the title window takes over as the active window, as the
    // owner of a closed window would, so that its letter turns again.
    const bool wasInFront = gameWindow_ && gameWindow_->windowHandle() &&
                            QGuiApplication::focusWindow() == gameWindow_->windowHandle();
    gameWindow_ = nullptr;
    if (beforeReplay_) {
        // Once the window has gone (and its name entry, if the game ended).
        QTimer::singleShot(0, this, &App::backFromReplay);
        return;
    }
    if (wasInFront) activateTitle();
    maybeQuit();
}

void App::activateTitle() {
    if (!splash_ || !splash_->isVisible() || QApplication::activeModalWidget()) return;
    windows::activateWhenSafe(*splash_);
    splash_->activatedByProgram();
}

void App::finish() {
    stopRankingRetries();
    if (ending_) return;
    // The loop ended without the last window's check (the display went away): nobody is there
    // to answer a message.
    ending_ = true;
    quiet_ = true;
    if (splash_) splash_->setSaveOnClose(false);
    keepScoreOfLostGame();
    finalSave({});
}

void App::finalSave(std::function<void()> then) {
    if (!programRankingFile(game_.ranking).changed(game_.ranking)) {
        if (then) then();
        return;
    }
    saveRankingNow(std::move(then));
}

void App::nameStored(int row) {
    // The new entry is this run's own: a save keeps it whatever the file holds by then.
    programRankingFile(game_.ranking).entryAdded(game_.ranking[static_cast<size_t>(row)]);
    // The entry stays on the screen until the save's message (if any) is answered.
    auto answered = std::make_shared<bool>(false);
    QPointer<windows::Rank> entry = rank_;
    saveRankingNow([answered, entry] {
        *answered = true;
        if (entry) entry->releaseClose();
    });
    if (!*answered && entry) entry->holdClose();
}

void App::saveRankingNow(std::function<void()> answered) {
    if (!rankingWrites_) {
        if (answered) answered();
        return;
    }
    if (quiet_) {
        if (saveRankingQuietly(game_.ranking) == kRankingBusy)
            std::fprintf(stderr,
                         "mirelo: the ranking is locked by another program; the new entries are "
                         "kept beside it and written at the next start\n");
        if (answered) answered();
        return;
    }
    QWidget* parent = splash_ && splash_->isVisible() ? splash_.data() : nullptr;
    saveRanking(game_.ranking, parent, std::move(answered));
}

void App::endOnSignal(int signalNumber) {
    if (ending_) return;
    quiet_ = true;
    if (gameWindow_) gameWindow_->finishRecording();
    // A name being typed is stored (and written) as the window's close would store it.
    if (rank_ && rank_->entryMode() && rank_->isVisible()) rank_->done(QDialog::Accepted);
    ending_ = true;
    if (splash_) splash_->setSaveOnClose(false);
    keepScoreOfLostGame();
    finalSave({});
    stopRankingRetries();
    if (exit_) {
        exit_(128 + signalNumber);
        return;
    }
    releaseInstanceLock();
    endBySignal(signalNumber);
}

void App::endOnDisplayLost() {
    if (ending_) return;
    quiet_ = true;
    if (gameWindow_) gameWindow_->finishRecording();
    // Stored as the window's close would store it, the window left alone.
    if (rank_ && rank_->entryMode() && rank_->isVisible()) rank_->storeTypedName();
    ending_ = true;
    if (splash_) splash_->setSaveOnClose(false);
    keepScoreOfLostGame();
    finalSave({});
    stopRankingRetries();
}

void App::endAtOnce(int code) {
    if (gameWindow_) gameWindow_->finishRecording();
    if (exit_) {
        exit_(code);
        return;
    }
    endWithoutTeardown(code);
}

void App::maybeQuit() {
    if (destroying_ || endCheckQueued_) return;
    endCheckQueued_ = true;
    // Looked at once the event that hid a window has run to its end: a game's end hides the
    // game window, then opens its name entry.
    QTimer::singleShot(0, this, [this] {
        endCheckQueued_ = false;
        endIfNoWindowLeft();
    });
}

void App::endIfNoWindowLeft() {
    if (ending_ || destroying_ || anyWindowOpen()) return;
    ending_ = true;
    if (splash_) splash_->setSaveOnClose(false);
    finalSave([] { QCoreApplication::quit(); });
}

bool App::anyWindowOpen() const {
    if (gameWindow_) return true;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->testAttribute(Qt::WA_QuitOnClose)) return true;
    return false;
}

}  // namespace mirelo::app
