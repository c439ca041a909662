// The one player of scenarios: every command's meaning, for mirelo-sim and the game window's
// replay alike; each of them supplies its front (where the ticks come from, the menu marks,
// the level question, the dump).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game.h"
#include "scenario/scenario.h"
#include "scenario/setup.h"

namespace mirelo::scenario {

// What a player does its own way.
class PlayerFront {
public:
    virtual ~PlayerFront() = default;
    // `new` (or the first command that needs a window): a fresh game window is loaded.
    virtual void loadWindow() = 0;
    // The sound menu item's check mark, and the game's switch with it.
    virtual void setSound(bool on) = 0;
    // The level menu item `level` chosen and its question answered with OK.
    virtual void chooseLevel(int level) = 0;
    // `rank`: the name stored as the game keeps names.
    virtual void storeRankName(core::RankRec& entry, const std::string& name) { entry.Name = name; }
    // `dump`.
    virtual void dump() {}
    // A command has been carried out (the window shows what it changed).
    virtual void commandDone() {}
    // False to stop before the next command or tick (the trace cannot be written, the
    // window has gone).
    virtual bool goesOn() const { return true; }
};

// Why a play stopped before the end of its scenario.
struct PlayStop {
    enum class Kind {
        Malformed,       // a malformed line, or a `during` whose Wait has passed (`error`)
        InputFailed,     // the input could not be read on (`reason`)
        DrawsExhausted,  // a draw past the last one listed
        NoFreeSprite,    // a spawn or a board cell found every sprite in use
        TickCountFull,   // 2^63 - 1 ticks since the last new
    };
    Kind kind = Kind::Malformed;
    ParseError error;  // Malformed; the reason of InputFailed
};

// Reads the commands one at a time and carries them out on `game`, up to each tick that is to
// run: the front runs that tick when it is time (Timer1_Timer, and each of its pauses with
// pauseBegins() at its start), then asks for the next. Nothing of the scenario is kept but the
// `during` lines for pauses to come and the name for the next name entry.
class Player {
public:
    Player(core::Game& game, PlayerFront& front, LineReader& lines);

    // Carries out the commands up to the next tick to run and counts that tick off its
    // `tick N`: true when the front is to run it now, false at the end of the scenario or when
    // the play has stopped (stop()).
    bool nextTick();
    // The running tick has stopped at a pause: the `during` lines for it are carried out (the
    // front ends the pause afterwards, unless the program ended inside it: ended()).
    void pauseBegins();
    // A `during N end` was reached: the program ended inside the pause that has just begun,
    // which the front does not end. From then on only `dump` does anything, and no tick runs.
    bool ended() const { return ended_; }

    // The scenario's random source; nothing when the listed draws are used up (then the play
    // has stopped).
    std::optional<double> draw();
    // A spawn found every sprite in use: the play stops.
    void noFreeSprite() { stopWith(PlayStop::Kind::NoFreeSprite); }
    // The name the scenario types into the name entry now opening, if it gives one (used up).
    std::optional<std::string> takeTypedName();

    // Why the play stopped; nothing while it goes on or when it came to its end.
    const std::optional<PlayStop>& stop() const { return stop_; }
    // A game window has been loaded by the scenario.
    bool windowLoadedOnce() const { return newDone_; }

private:
    using Op = Command::Op;

    void execute(const Command& c);
    void newGame();
    void stopWith(PlayStop::Kind kind, ParseError error = {});
    // The game's own count of its pauses since the last new, which `during N` goes by.
    int64_t pauses() const { return game_.pausesBegun(); }

    core::Game& game_;
    PlayerFront& front_;
    LineReader& lines_;
    ScenarioParser commands_;
    ScenarioRandom random_;
    bool newDone_ = false;
    uint64_t ticksLeft_ = 0;  // of the `tick N` being played
    std::map<int64_t, std::vector<std::shared_ptr<const Command>>> during_;
    std::optional<std::string> typedName_;
    std::optional<PlayStop> stop_;
    bool ended_ = false;
};

}  // namespace mirelo::scenario
