// Watching a recording in the game window: the scenario's commands played at the game's own speed.
#include "windows/mainfrm_replay.h"

#include <QFile>
#include <QPointer>
#include <sstream>

#include "platform/ranking_file.h"
#include "scenario/simulator.h"
#include "windows/mainfrm.h"

namespace mirelo::windows {

namespace {

using Op = sim::Command::Op;

// The last line of a text, without its line feed.
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t start = t.rfind('\n');
    return start == std::string::npos ? t : t.substr(start + 1);
}

}  // namespace

std::optional<std::vector<sim::Command>> readReplay(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    // The simulator plays the whole file first: what it refuses, the window would stop at.
    std::ostringstream trace, err;
    const int status = sim::runScenario(text, trace, err);
    if (status != sim::kExitOk) {
        const std::string why = err.str().empty() ? lastLine(trace.str()) : lastLine(err.str());
        *error = QString::fromUtf8(why);
        return std::nullopt;
    }
    return sim::parseScenario(text).commands;
}

GameReplay::GameReplay(MainFrm& frm, Game& game, std::vector<sim::Command> commands)
    : QObject(&frm), frm_(frm), game_(game), commands_(std::move(commands)) {
    clock_.setSingleShot(true);
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&clock_, &QTimer::timeout, this, &GameReplay::step);
}

void GameReplay::start() {
    advance();
    // A file that never needs the window still shows one.
    if (!newDone_) newGame();
}

void GameReplay::setHeld(bool held) {
    held_ = held;
    if (held)
        clock_.stop();
    else if (!stepping_)
        schedule();
}

double GameReplay::random() {
    // The file has been played to its end once: its draws are enough.
    return random_.next().value_or(0.0);
}

void GameReplay::waitBegins() {
    ++waits_;
    const auto found = during_.find(waits_);
    if (found == during_.end()) return;
    const auto inside = std::move(found->second);
    during_.erase(found);
    for (const auto& c : inside) execute(*c);
}

bool GameReplay::windowGone() const {
    return newDone_ && (frm_.unloaded() || !game_.windowLoaded());
}

// Carries out commands up to the next tick that will run, which waits for the clock.
void GameReplay::advance() {
    while (next_ < commands_.size() && !windowGone()) {
        const sim::Command& c = commands_[next_];
        // Every command but those on the program-wide state needs the window.
        if (!newDone_ && c.op != Op::Seed && c.op != Op::Draws && c.op != Op::Rank &&
            c.op != Op::New)
            newGame();
        if (c.op == Op::Tick) {
            if (!tickStarted_) {
                tickStarted_ = true;
                ticksLeft_ = c.count;
            }
            // A tick while the timer is off does nothing: the rest of the run neither.
            if (ticksLeft_ > 0 && game_.timerEnabled()) {
                schedule();
                return;
            }
            tickStarted_ = false;
            ++next_;
            continue;
        }
        execute(c);
        ++next_;
    }
    clock_.stop();
    if (!finished_) {
        finished_ = true;
        emit ended();
    }
}

void GameReplay::schedule() {
    if (held_ || finished_ || next_ >= commands_.size()) return;
    clock_.start(tickMs_ > 0 ? tickMs_ : std::max(1, game_.screen.TimerInterval));
}

void GameReplay::step() {
    if (finished_ || held_ || windowGone()) return;
    stepping_ = true;
    --ticksLeft_;
    // The window times the tick's pauses and says when it has ended.
    frm_.timerTick();
    if (stepping_ && !game_.inTick()) tickEnded();
}

void GameReplay::tickEnded() {
    if (!stepping_) return;
    frm_.flushScreen();
    stepping_ = false;
    // The window may have gone in that tick (the game's end, or the viewer closed it): then
    // advance() only ends the replay.
    advance();
}

void GameReplay::newGame() {
    // Waits are counted per game window: what was meant for a dropped one never comes.
    waits_ = 0;
    during_.clear();
    if (!newDone_) {
        newDone_ = true;
        frm_.load();
    } else {
        frm_.loadGame();
    }
    game_.setTimerEnabled(true);
}

void GameReplay::execute(const sim::Command& c) {
    const bool loaded = newDone_ && game_.windowLoaded();
    if (sim::playOnGame(game_, random_, c, loaded)) {
        frm_.flushScreen();
        return;
    }
    switch (c.op) {
        case Op::New:
            newGame();
            break;
        case Op::Rank: {
            RankRec& entry = game_.ranking[static_cast<size_t>(c.rankIndex)];
            entry.Score = c.rankScore;
            entry.Level = c.rankLevel;
            // The game keeps names as the ranking file does.
            const QString name = QString::fromUtf8(c.rankName);
            if (!shell::encodeName(name, entry.Name))
                shell::encodeName(shell::storablePart(name), entry.Name);
            break;
        }
        case Op::Board:
            // The file has been played to its end once: every cell finds a sprite.
            if (loaded) sim::placeBoard(game_, c.board);
            break;
        case Op::Sound:
            if (loaded) frm_.setSoundSwitch(c.on);
            break;
        case Op::Tick:
            break;  // the clock runs them
        case Op::Level:
            if (!loaded) break;
            frm_.showLevelChoice(c.level);
            game_.chooseLevel(c.level);
            break;
        case Op::Dump:
            break;
        case Op::During:
            during_[c.waitNumber].push_back(c.inner);
            break;
        case Op::Name:
            typedName_ = c.name;
            break;
        case Op::Seed:
        case Op::Draws:
        case Op::Set:
        case Op::Timer:
        case Op::Key:
        case Op::Release:
        case Op::Restart:
            break;  // played on the game above
    }
    frm_.flushScreen();
}

}  // namespace mirelo::windows
