// Watching a recording in the game window: the scenario's commands played at the game's own speed.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "core/game.h"
#include "scenario/player.h"
#include "scenario/scenario.h"

namespace mirelo::windows {

class MainFrm;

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

// Carries out a scenario's commands in the game window with the player mirelo-sim uses, the
// window being the game's host: each tick waits for the game timer's interval after the one
// before has ended (the window runs it and times its pauses, as in a game), everything between
// two ticks happens at once, `during` commands inside the pause they name, `name` in the name
// entry. What cannot be played on (the listed draws used
// up, a line that has become malformed) ends the replay with a message.
class GameReplay : public QObject, private scenario::PlayerFront {
    Q_OBJECT
public:
    GameReplay(MainFrm& frm, core::Game& game, ReplayScript script);
    ~GameReplay() override;

    // Runs what comes before the first tick (the window is loaded there) and starts the clock.
    void start();
    // The viewer's pause: the clock stops; the game itself is not told.
    void setHeld(bool held);
    bool held() const { return held_; }
    // Every command has been carried out (or the window has gone, or the play stopped).
    bool finished() const { return finished_; }
    // Why the play stopped before the end of the file; empty when it did not.
    const QString& stopReason() const { return stopReason_; }
    // Replaces the game timer's interval between ticks (tests).
    void setTickMilliseconds(int ms) { tickMs_ = ms; }

    // ---- from the window, as the game's host ----
    double random();
    // A pause of the game begins: what the recording did inside it is done now.
    void waitBegins();
    // The tick the clock started has ended, at once or after its pauses: the commands up to the
    // next tick are carried out, and the clock started for it.
    void tickEnded();
    // The name the recording typed into the coming name entry, if it typed one (used up).
    std::optional<std::string> takeTypedName() { return player_.takeTypedName(); }

signals:
    void ended();

private:
    // ---- scenario::PlayerFront ----
    void loadWindow() override;
    void setSound(bool on) override;
    void chooseLevel(int level) override;
    void storeRankName(core::RankRec& entry, const std::string& name) override;
    void commandDone() override;
    bool goesOn() const override;

    void advance();
    void step();
    void schedule();
    void finish();

    MainFrm& frm_;
    core::Game& game_;
    ReplayScript script_;
    scenario::LineReader lines_;
    scenario::Player player_;
    QTimer clock_;
    int tickMs_ = 0;
    bool held_ = false;
    bool tickDue_ = false;  // the player has counted off a tick that the clock is to run
    bool finished_ = false;
    bool windowLoaded_ = false;
    QString stopReason_;
};

}  // namespace mirelo::windows
