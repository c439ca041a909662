// The one player of scenarios: the commands read one at a time and carried out on the game.
#include "scenario/player.h"

#include <limits>

namespace mirelo::scenario {

using namespace core;

Player::Player(Game& game, PlayerFront& front, LineReader& lines)
    : game_(game), front_(front), lines_(lines), commands_(lines) {}

bool Player::nextTick() {
    for (;;) {
        if (stop_ || !front_.goesOn()) return false;
        if (ticksLeft_ > 0) {
            // A tick with the timer off or the window gone does nothing, and nothing in a
            // tick can turn the timer back on: the rest of the `tick N` neither.
            if (game_.windowLoaded() && game_.timerEnabled()) {
                if (game_.ticksRun() == std::numeric_limits<int64_t>::max()) {
                    stopWith(PlayStop::Kind::TickCountFull);
                    return false;
                }
                --ticksLeft_;
                return true;
            }
            ticksLeft_ = 0;
        }
        std::optional<Command> c = commands_.next();
        if (!c) {
            if (commands_.error())
                stopWith(PlayStop::Kind::Malformed, *commands_.error());
            else if (lines_.failure())
                stopWith(PlayStop::Kind::InputFailed, {lines_.lineNumber(), *lines_.failure()});
            return false;
        }
        execute(*c);
    }
}

void Player::pauseBegins() {
    // What was done inside this pause, in file order; the game keeps it from swapping and
    // holds a start over or a level choice until the tick's end.
    const auto found = during_.find(pauses());
    if (found == during_.end()) return;
    const std::vector<std::shared_ptr<const Command>> inside = std::move(found->second);
    during_.erase(found);
    for (const auto& c : inside) {
        if (stop_) return;
        if (c->op == Op::End) {
            // The program ended here: the Wait does not return, and the rest of the file is
            // read for its `dump` lines only.
            ended_ = true;
            ticksLeft_ = 0;
            return;
        }
        execute(*c);
    }
}

std::optional<double> Player::draw() {
    std::optional<double> r = random_.next();
    if (!r) stopWith(PlayStop::Kind::DrawsExhausted);
    return r;
}

std::optional<std::string> Player::takeTypedName() {
    std::optional<std::string> name = std::move(typedName_);
    typedName_.reset();
    return name;
}

void Player::stopWith(PlayStop::Kind kind, ParseError error) {
    if (!stop_) stop_ = PlayStop{kind, std::move(error)};
}

void Player::newGame() {
    newDone_ = true;
    // Pauses are counted per game window: what was meant for the dropped one never comes.
    during_.clear();
    front_.loadWindow();
    game_.setTimerEnabled(true);
}

void Player::execute(const Command& c) {
    if (ended_ && c.op != Op::Dump) return;
    if (c.op == Op::During && c.waitNumber <= pauses()) {
        stopWith(PlayStop::Kind::Malformed,
                 {c.line, "Wait " + std::to_string(c.waitNumber) + " has already passed (" +
                              std::to_string(pauses()) + " since the last new)"});
        return;
    }
    // Every command but those on the program-wide state needs a game window.
    const bool programWide = c.op == Op::Seed || c.op == Op::Draws || c.op == Op::Rank;
    if (!newDone_ && !programWide && c.op != Op::New) newGame();
    const bool loaded = game_.windowLoaded();
    switch (c.op) {
        case Op::New:
            newGame();
            break;
        case Op::Seed:
            random_.seed(c.seed);
            break;
        case Op::Draws:
            random_.useDraws(c.draws);
            break;
        case Op::Rank: {
            RankRec& entry = game_.ranking[static_cast<size_t>(c.rankIndex)];
            entry.Score = c.rankScore;
            entry.Level = c.rankLevel;
            front_.storeRankName(entry, c.rankName);
            break;
        }
        case Op::Set:
            setVariable(game_, c.variable, c.value);
            break;
        case Op::Board:
            // A cell refused finds no hidden sprite.
            if (loaded && !placeBoard(game_, *c.board)) noFreeSprite();
            break;
        case Op::Sound:
            if (loaded) front_.setSound(c.on);
            break;
        case Op::Timer:
            if (loaded) game_.setTimerEnabled(c.on);
            break;
        case Op::Tick:
            ticksLeft_ = c.count;
            break;
        case Op::Key:
            if (loaded) game_.Form_KeyDown(c.keyCode);
            break;
        case Op::Release:
            if (loaded) game_.Form_KeyUp();
            break;
        case Op::Restart:
            if (loaded) game_.startOver();
            break;
        case Op::Level:
            if (loaded) front_.chooseLevel(c.level);
            break;
        case Op::Dump:
            front_.dump();
            break;
        case Op::During:
            during_[c.waitNumber].push_back(c.inner);
            break;
        case Op::Name:
            typedName_ = c.name;
            break;
        case Op::End:
            break;  // only inside a During
    }
    front_.commandDone();
}

}  // namespace mirelo::scenario
