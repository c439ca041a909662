// Watching a recording in the game window: the scenario's commands played at the game's own speed.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/game.h"
#include "scenario/scenario.h"
#include "scenario/setup.h"

namespace mirelo::windows {

class MainFrm;

// Reads and checks a recording (any mirelo-sim scenario): the whole file is run through the
// simulator first, so that a file that cannot be played to its end is refused before anything
// is shown. Returns nothing, with `error` set ("line N: reason"), when it is refused.
std::optional<std::vector<sim::Command>> readReplay(const QString& path, QString* error);

// Carries out a scenario's commands in the game window as mirelo-sim would, with the window as
// the game's host: each tick waits for the game timer's interval, everything between two ticks
// happens at once, `during` commands inside the Wait they name, `name` in the name entry.
class GameReplay : public QObject {
    Q_OBJECT
public:
    GameReplay(MainFrm& frm, Game& game, std::vector<sim::Command> commands);

    // Runs what comes before the first tick (the window is loaded there) and starts the clock.
    void start();
    // The viewer's pause: the clock stops; the game itself is not told.
    void setHeld(bool held);
    bool held() const { return held_; }
    // Every command has been carried out (or the window has gone).
    bool finished() const { return finished_; }
    // Replaces the game timer's interval between ticks (tests).
    void setTickMilliseconds(int ms) { tickMs_ = ms; }

    // ---- from the window, as the game's host ----
    double random();
    // A Wait of the game begins: what the recording did inside it is done now.
    void waitBegins();
    // The tick the clock started has ended, at once or after its pauses.
    void tickEnded();
    // The name the recording typed into the coming name entry, if it typed one (used up).
    std::optional<std::string> takeTypedName() { return std::exchange(typedName_, std::nullopt); }

signals:
    void ended();

private:
    bool windowGone() const;
    void advance();
    void step();
    void schedule();
    void execute(const sim::Command& c);
    void newGame();

    MainFrm& frm_;
    Game& game_;
    std::vector<sim::Command> commands_;
    size_t next_ = 0;
    uint64_t ticksLeft_ = 0;  // of the `tick` command at next_
    bool tickStarted_ = false;
    QTimer clock_;
    int tickMs_ = 0;
    bool held_ = false;
    bool stepping_ = false;
    bool finished_ = false;
    bool newDone_ = false;
    sim::ScenarioRandom random_;
    int64_t waits_ = 0;
    std::map<int64_t, std::vector<std::shared_ptr<const sim::Command>>> during_;
    std::optional<std::string> typedName_;
};

}  // namespace mirelo::windows
