// The program: the one game, its four windows and the hand-over between them.
// The application layer: wires the core, the windows and the platform services together.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "core/game.h"
#include "windows/services.h"
#include "windows/frmver.h"
#include "windows/mainfrm.h"
#include "windows/mainfrm_replay.h"
#include "windows/rank.h"
#include "windows/splashform.h"

namespace mirelo::app {

// Owns the program-wide game and the windows, and answers what the windows ask of the program.
//
// How the program ends:
// - A name entry writes the ranking as soon as the name is stored.
// - The title window's close writes the ranking.
// - The program ends when no window that keeps it running is left (the version window does
//   not keep it running; a message box does until it is answered). Qt's own quit on the last
//   window is off, as it does not see the game window hide itself: each time a window hides, App
//   looks, once that event has been handled (a game's end hides the game window before its name
//   entry opens), whether any window is still open. When none is, the ranking is written once
//   more, but only when it has changed since it was last read or written, so a failing write
//   shows its message once, not twice; then, its message answered, the event loop ends.
//   finish() after the loop writes the same way, without a message, when the loop ended
//   otherwise.
// - A save that meets the ranking locked by another program says so, keeps the new entries in
//   a pending file beside the ranking and tries again on a timer; the program does not wait
//   for it to end: the next save or start writes what is pending.
// - The game menu's end item writes the ranking the same way, then ends the process at once.
// - SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed terminal): a name entry
//   still open stores what has been typed, the ranking is written the same way (no message box
//   on failure, nobody may be there to answer it), and the process ends by that signal.
// - The display going away (the X server's connection broken, the Wayland compositor gone) ends
//   the same way, with status 1 and one line saying why.
// - A second copy of the program (the game window's load refuses) ends at once, writing nothing.
// Every write goes through the program's RankingFile, which keeps what other copies wrote.
class App : public QObject, public windows::ShellServices {
    Q_OBJECT
public:
    using ExitFunction = std::function<void(int)>;

    explicit App(QObject* parent = nullptr);
    ~App() override;

    // The program's start: the title window is built, loaded (the ranking is read) and shown.
    void start();
    // Instead of start() when started from the menu entry without any data folder (no HOME, no
    // XDG_DATA_HOME): a message says so, and the program ends with status 1 at its answer.
    void refuseWithoutDataFolder();
    // After the event loop has returned: the final write of the ranking (see above).
    void finish();
    // The process ends here with `code`, without Qt's teardown or the windows' destructors (a
    // recording under way is finished first, the single-copy lock released), or through the exit
    // function when one is set. After finish(), or for the ends that write nothing more.
    void endAtOnce(int code);

    // The title window's start button: the game window is created and loaded when there is
    // none, its timer enabled, and it is shown in front.
    void startGame();
    // The title window's hi-score button: the hi-score window in view mode, modal; returns at
    // once.
    void showRankModal();

    // Every game window of this run records its game into `folder` (empty: none). start()
    // checks the folder once; one that cannot be written is said so and nothing is recorded.
    void setRecordFolder(const QString& folder) { recordFolder_ = folder; }
    QString recordFolder() const { return recordFolder_; }
    // Instead of start(): the game window plays the recording `file`, without the title window
    // and without reading or writing the ranking file. A file that cannot be played is said so
    // in a message box; then it returns false, and the program ends with status 2 once the box
    // is answered (through the exit function).
    bool startReplay(const QString& file);

    // ShellServices
    void showRankView() override;
    void openRankEntry(int row, std::function<void()> closed) override;
    void openRecordedNameEntry(int row, const std::optional<std::string>& typed,
                               std::function<void()> closed) override;
    void showVersion() override;
    void openHelp() override;
    void openRecording() override;
    void endProgram() override;
    void gameWindowClosed() override;

    core::Game& game() { return game_; }
    windows::SplashForm* titleWindow() const { return splash_; }
    windows::MainFrm* gameWindow() const { return gameWindow_; }
    windows::Rank* rankWindow() const { return rank_; }
    windows::FrmVer* versionWindow() const { return version_; }
    // The recording the game window plays (startReplay), while it does.
    windows::GameReplay* replay() const { return replay_; }
    bool ending() const { return ending_; }

    // How the process ends at once (the end item, a second copy). By default endWithoutTeardown
    // (platform/desktop.h) after the ranking has been written where wanted; tests put a recorder
    // here.
    // A signal's end calls it with 128 + the signal's number.
    void setExitFunction(ExitFunction exit) { exit_ = std::move(exit); }
    // Off: nothing of this run writes the ranking file (it is still read at start). Set before
    // start().
    void setRankingWritesEnabled(bool enabled) { rankingWrites_ = enabled; }
    // SIGTERM, SIGINT or SIGHUP has arrived (the orderly end above).
    void endOnSignal(int signalNumber);
    // The display has gone (platform/desktop.h, onDisplayLost): the same orderly end as a
    // signal's, without touching a window; the caller then ends the process.
    void endOnDisplayLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activateTitle();
    // The recording `file` is watched in place of the game in play (the settings menu).
    void watchFromMenu(const QString& file);
    // After a replay from the menu: the game as it was before it, in a new game window.
    void backFromReplay();
    void rankEntry(int row, const std::optional<std::string>* typed, std::function<void()> closed);
    void checkRecordFolder();
    void watchWindows();
    // A new game window that plays `commands` as its input, in front.
    void playInNewWindow(windows::ReplayScript commands);
    void finalSave(std::function<void()> then);
    // The program ends inside a lost game's last caption: its score is entered as a name entry
    // confirmed at once enters it, so that no way of ending drops a ranking score.
    void keepScoreOfLostGame();
    void nameStored(int row);
    void saveRankingNow(std::function<void()> answered = {});
    void maybeQuit();
    void endIfNoWindowLeft();
    bool anyWindowOpen() const;

    core::Game game_;
    QPointer<windows::SplashForm> splash_;
    QPointer<windows::MainFrm> gameWindow_;
    QPointer<windows::Rank> rank_;
    QPointer<windows::FrmVer> version_;
    QPointer<windows::GameReplay> replay_;
    ExitFunction exit_;
    QString recordFolder_;
    bool ending_ = false;
    bool endCheckQueued_ = false;
    bool destroying_ = false;
    bool rankingWrites_ = true;
    bool quiet_ = false;
    // A replay opened from the menu is on: the game and the ranking writes as they were.
    std::optional<core::Game> beforeReplay_;
    bool writesBeforeReplay_ = true;  // no message boxes: the program ends on a signal
};

}  // namespace mirelo::app
