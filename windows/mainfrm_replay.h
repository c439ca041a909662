// Watching a recording in the game window: the scenario's commands played at the game's own speed.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game.h"
#include "scenario/player.h"
#include "scenario/scenario.h"
#include "windows/game_source.h"
#include "windows/replay_strip.h"
#include "windows/services.h"

namespace mirelo::windows {

// A recording (any mirelo-sim scenario) opened for watching: read through once, so that a file
// larger than the limit or with a malformed line is refused before anything is shown, then read
// again a command at a time as it is played.
struct ReplayScript {
    QString path;
    std::unique_ptr<QFile> file;  // open, at its start
};
// Returns nothing, with `error` set ("line N: reason", or why the file cannot be read), when
// the file is refused.
std::optional<ReplayScript> readReplay(const QString& path, QString* error);

// Where a replay can stand: the moments a straight replay shows, each after the commands that
// follow it in the file up to the next tick.
struct ReplayMoment {
    int64_t tick = 0;    // the ticks run before it, since the replay's start
    int64_t ms = 0;      // when a replay at 1x shows it
    bool pause = false;  // inside a pause of a tick (else after a tick, or at the start)
    bool stop = false;   // the first pause of a special, a coin or a caption
};

// Carries out a scenario's commands in a game window with the player mirelo-sim uses: the
// replay is the window's input source. Each tick waits for the game timer's interval after the
// one before has ended and each pause inside a tick for the window's pause length (the window
// runs the tick and its pauses as in a game); everything between two ticks happens at once,
// `during` commands inside the pause they name, `name` in the name entry. The keys and the
// menus but the pause item and the end do nothing. What cannot be played on (the listed draws
// used up, a line that has become malformed) ends the replay with a message.
//
// The viewer can hold it, change its speed, and move to any moment: the scenario is played
// again from its start (or on from where the replay stands) without drawing, up to there, and
// the window repainted whole.
class GameReplay : public QObject, public GameSource, private scenario::PlayerFront {
    Q_OBJECT
public:
    GameReplay(SourceWindow& window, core::Game& game, ShellServices& services,
               ReplayScript script);
    ~GameReplay() override;

    // Lists the moments, turns the window's menus off but for the pause item and the end, puts
    // the controls under the board, runs what comes before the first tick (the window is loaded
    // there) and starts the clock.
    void start();
    // The viewer's pause: the clock stops, inside a tick's pause too; the game itself is not
    // told.
    void setHeld(bool held);
    bool held() const { return held_; }
    // Every command has been carried out (or the window has gone, or the play stopped).
    bool finished() const { return finished_; }
    // The recording ended inside the pause that has begun (`during N end`): the window holds
    // that pause, as the program ended there.
    bool endedInPause() const;
    // Why the play stopped before the end of the file; empty when it did not.
    const QString& stopReason() const { return stopReason_; }
    // Replaces the game timer's interval between ticks (tests; 0 runs them as fast as the
    // events come).
    void setTickMilliseconds(int ms) { tickMs_ = ms; }

    // ---- moving about ----
    // The moments a straight replay shows, from the start: those of its first kMostTicks
    // ticks the clock starts (5.5 hours at level 9).
    const std::vector<ReplayMoment>& moments() const { return moments_; }
    static constexpr int64_t kMostTicks = 200000;
    // The moment the replay stands at (the last one shown).
    size_t position() const { return position_; }
    // Moves to moment `m` (held or not, the replay goes on from there as it was).
    void seekTo(size_t m);
    void seekToTick(int64_t tick);
    // One tick on or back; to the next or the previous stop; to the start or the end.
    void stepTick(int direction);
    void stepStop(int direction);
    void toStart() { seekTo(0); }
    void toEnd();
    // The speed as a power of two: -2 (1/4x) to 4 (16x).
    int speed() const { return speed_; }
    void setSpeed(int power);
    static constexpr int kSlowest = -2, kFastest = 4;

    // ---- GameSource: what the window hands over ----
    double draw() override;
    // At 1x only, and never while moving.
    bool soundAllowed() const override { return speed_ == 0 && !quiet_; }
    void keyDown(int16_t, int16_t) override {}
    void keyUp(int16_t, int16_t) override {}
    void pauseMarked(bool marked) override { setHeld(marked); }
    void timerSwitched() override {}  // the replay's own clock runs the ticks
    // A pause of the game begins: what the recording did inside it is done now.
    void waitStarts() override;
    // The tick the clock started has ended, at once or after its pauses: the commands up to the
    // next tick are carried out, and the clock started for it.
    void tickFinished() override;
    // A tick held inside a pause runs on to its end; one the recording ended in is dropped
    // with the window.
    void closeRefused() override;
    // The name entry shows the name the recording typed, if it typed one.
    void nameEntry(int row, std::function<void()> named) override;

signals:
    void ended();
    // The replay has come to another moment (played or moved to).
    void moved(size_t position);

private:
    struct Play;

    // ---- scenario::PlayerFront ----
    void loadWindow() override;
    void setSound(bool on) override;
    void chooseLevel(int level) override;
    void storeRankName(core::RankRec& entry, const std::string& name) override;
    void commandDone() override;
    bool goesOn() const override;

    void listMoments();
    // The play from the start of the file.
    void restart();
    void command(ReplayCommand which);
    void arrived();
    void advance();
    void step();
    void schedule();
    void endPause();
    void finish();
    int scaled(int ms) const;

    SourceWindow& window_;
    core::Game& game_;
    ShellServices& services_;
    ReplayScript script_;
    const core::Game initial_;  // the game as the replay found it
    std::unique_ptr<Play> play_;
    std::vector<ReplayMoment> moments_;
    size_t position_ = 0;
    QTimer clock_;       // to the next tick
    QTimer pauseClock_;  // to the end of the pause the tick is stopped at
    ReplayStrip* strip_ = nullptr;
    int tickMs_ = -1;
    int speed_ = 0;
    int levelMark_ = 1;  // the level item's mark as the played commands left it
    bool held_ = false;
    bool quiet_ = false;    // moving: nothing is drawn or heard
    bool tickDue_ = false;  // the player has counted off a tick that the clock is to run
    bool finished_ = false;
    bool windowLoaded_ = false;
    QString stopReason_;
};

}  // namespace mirelo::windows
