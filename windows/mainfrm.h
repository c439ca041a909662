// The game window MainFrm: board, side panel, menus; drawn from the game's screen model.
// The windows layer: uses the core, the scenario library, the platform services and Qt Widgets;
// it reaches the rest of the program only through windows/services.h.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "core/game.h"
#include "windows/game_source.h"
#include "windows/services.h"
#include "windows/mainfrm_record.h"
#include "windows/mainfrm_render.h"
#include "platform/paths.h"

class QAction;
class QMenu;

namespace mirelo::platform {
class SoundPlayer;
}

namespace mirelo::windows {

class MainFrmView;

using layout::MenuGroup;

// The pauses inside a tick: long enough to see a blast go off, and nine of them (a caption) long
// enough to read "You lose".
inline constexpr int kWaitMilliseconds = 200;
// How long a key release waits for the press that would make it half of an auto-repeat pair.
inline constexpr int kReleaseHoldMilliseconds = 20;

// The game window. It plays with the player's own input (keys, menus, its timer, a random source
// seeded from the clock) unless another source is handed to it (setSource).
class MainFrm : public QMainWindow, public core::Host, public SourceWindow, private GameSource {
    Q_OBJECT
public:
    MainFrm(core::Game& game, ShellServices& services, QWidget* parent = nullptr);
    ~MainFrm() override;

    // The load handler. Returns false when another copy of the program runs: the message is
    // open over `refusalOver` (the window the game was started from), and `refusalAnswered`
    // runs once it has been answered (the caller ends the program then).
    bool load(std::function<void()> refusalAnswered = {}, QWidget* refusalOver = nullptr);

    // The menu handlers, one for each item array, given the clicked item's index.
    void mnu_1_Click(int index);
    void mnu_2_Click(int index);
    void mnu_4_Click(int index);
    void mnu_3_Click(int index);

    // Host: what the game asks of its window.
    double random() override;
    void playSound(int w) override;
    void unloadGameWindow() override;
    void openNameEntry(int row) override;
    void timerChanged() override;
    void traceTick(int64_t k) override;

    // ---- looking inside (tests, benchmarks) ----
    QAction* menuItem(MenuGroup group, int index) const override;
    bool isChecked(MenuGroup group, int index) const;
    bool paused() const { return menu_.paused; }
    const core::Game& recordedGame() const { return game_.state(); }
    QTimer& pauseTimer() { return pauseTimer_; }
    QWidget* view() const;
    QTimer& gameTimer() { return timer_; }
    const MainFrmRenderer& renderer() const { return *renderer_; }
    const std::array<QByteArray, 6>& soundData() const { return SoundData; }
    int soundsPlayed() const { return soundsPlayed_; }
    bool unloaded() const override { return unloaded_; }
    // Replaces the clock seed (scripted games).
    void seedRandom(uint64_t seed) {
        rng_.seed(seed);
        record_->reseeded(seed);
    }
    // Every game this window loads from now on is recorded into a new file in `folder`.
    void recordInto(const QString& folder) { record_->recordInto(folder); }
    const GameRecording& recording() const { return *record_; }
    // The program ends with this window's game on: its recording is written as it stands.
    void finishRecording() {
        if (loaded_ && !unloaded_) record_->finish(game_.state());
    }
    // From now on `source` drives this window's game in place of the player (it outlives the
    // window's use of it: a child of the window, say). The source loads the window itself.
    void setSource(GameSource& source) { source_ = &source; }
    // The folder the background item reads "BackPic.bmp" from; AppFolder() unless a test moves it.
    void setBackgroundFolder(const QString& folder) { backFolder_ = folder; }
    // Shortens the pause inside a tick (tests).
    void setWaitMilliseconds(int ms) { waitMs_ = ms; }
    // One tick of the game timer, as when it fires: the tick runs to its first pause, and each
    // pause ends on a timer of the pause's length.
    void timerTick() override;
    // Hands what changed on screen since the last repaint to the repaint: the rectangles where
    // the screen model now differs from what was last drawn.
    void flushScreen() override;
    // The settings menu's options item: pauses, and opens the options window over this one.
    void openOptions();
    // The options window open over this window, if any.
    QWidget* optionsWindow() const { return options_; }
    // The program lost the keyboard to another program (the platform's application state).
    void programLostFocus();

    // ---- SourceWindow: what a source may do with the window ----
    QWidget& widget() override { return *this; }
    core::Host& gameHost() override { return *this; }
    void loadWithoutLock() override;
    void loadGame() override;
    void setSoundSwitch(bool on) override;
    void showLevelChoice(int level) override;
    void resumeTick() override;
    void repaintWhole() override;
    int waitMilliseconds() const override { return waitMs_; }
    void addStrip(QWidget* strip) override;

signals:
    // A pause of the tick has begun (after what the source does inside it, and the repaint).
    void pauseBegun();
    // A tick has ended, at once or after its pauses.
    void tickEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void levelAnswered(int index, int answer);
    // The player's options as they stand: the pause item's key, the pictures, the caption.
    void applyOptions();
    // "一時停止" over the board while the game is paused and the player wants it.
    void showPausedCaption();
    friend class MainFrmView;
    struct MenuState {
        bool paused = false;      // mnu_1(1)
        bool background = false;  // mnu_2(1)
        int level = 1;            // the checked one of mnu_4(1..9)
    };

    platform::SoundPlayer& soundPlayer();
    void firstFramePainted();
    void buildMenus();
    void syncMenuChecks();
    void pause();
    void setBackground(bool shown);
    void paintView(QPainter& p, const QRegion& region);
    void releaseHeldKey();
    // After a call that started or resumed a tick: a pause begun is timed, an end announced.
    void tickWent();

    // ---- GameSource: the player's own input ----
    double draw() override { return rng_.next(); }
    bool soundAllowed() const override { return true; }
    void keyDown(int16_t code, int16_t shift) override;
    void keyUp(int16_t code, int16_t shift) override;
    void pauseMarked(bool marked) override;
    void timerSwitched() override;
    void waitStarts() override;
    void tickFinished() override {}
    void closeRefused() override {}
    void nameEntry(int row, std::function<void()> named) override;

    // Every call into the game goes through here, and through the recording: once the call
    // returns (or throws), what it changed on screen is repainted.
    template <class Call>
    void callGame(Call&& call) {
        const RepaintAfter repaint(*this);
        call(game_);
    }
    class RepaintAfter {
    public:
        explicit RepaintAfter(MainFrm& frm) : frm_(frm) {}
        ~RepaintAfter() { frm_.flushScreen(); }
        RepaintAfter(const RepaintAfter&) = delete;
        RepaintAfter& operator=(const RepaintAfter&) = delete;

    private:
        MainFrm& frm_;
    };

    ShellServices& services_;
    MainFrmView* view_ = nullptr;
    std::unique_ptr<MainFrmRenderer> renderer_;
    QString backFolder_;  // where BackPic.bmp is looked for, ending in a separator
    QTimer timer_;
    // Ends the pause the tick is stopped at. The game timer runs on meanwhile: its ticks start
    // nothing until the paused tick has ended, and keep their phase.
    QTimer pauseTimer_;
    // A key release held back for a moment: under load the X server's auto-repeat pair (release
    // and press with one timestamp) can arrive without Qt's repeat mark, and a held Down arrow
    // would then swap twice. A press of the same key with the same timestamp cancels it.
    struct HeldRelease {
        bool pending = false;
        int key = 0;
        quint64 timestamp = 0;
        int16_t code = 0;
        int16_t shift = 0;
    } heldRelease_;
    QTimer releaseTimer_;
    core::SplitMix64 rng_;
    std::array<QByteArray, 6> SoundData;
    std::unique_ptr<platform::SoundPlayer> sound_;
    std::map<std::pair<MenuGroup, int>, QAction*> items_;
    MenuState menu_;
    // Shared with a name entry still open when the window goes (it stores the name after).
    std::shared_ptr<GameRecording> record_ = std::make_shared<GameRecording>();
    // The window's only way into the game.
    RecordedGame game_;
    GameSource* source_ = this;
    QPointer<QWidget> options_;
    int waitMs_ = kWaitMilliseconds;
    int soundsPlayed_ = 0;
    bool loaded_ = false;
    bool unloaded_ = false;

    // The screen model as it was last handed to the repaint.
    core::Screen drawn_{};
};

}  // namespace mirelo::windows
