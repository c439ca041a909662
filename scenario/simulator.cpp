// The simulator's host for the game core: scripted randomness, a text trace, the scenario commands.
#include "scenario/simulator.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/game.h"
#include "scenario/dump.h"
#include "scenario/setup.h"

namespace mirelo::sim {
namespace {

// Thrown out of the core to end the run; caught at the top of runScenario.
struct DrawsExhausted {};
struct NoFreeSprite {};
// The core counts a window's ticks in 64 bits; the simulator stops before that count overflows.
struct TickCountFull {};
// A command found malformed only when its turn came (a `during` whose Wait has passed).
struct MalformedAtRun {
    ParseError error;
};

// What the name box holds when the hi-score window opens; confirmed as it is without a `name`.
constexpr const char* kNameBoxText = "Youre Name";

class Simulator final : public Host {
public:
    explicit Simulator(std::ostream& out) : out_(out) {}

    // Runs the commands in order; returns the exit status of the run (0 when all ran).
    int run(const std::vector<Command>& commands) {
        try {
            for (const Command& c : commands) {
                execute(c);
                if (!out_) return kExitOutputFailed;
            }
        } catch (const DrawsExhausted&) {
            out_ << "error draws exhausted\n";
            return kExitDrawsExhausted;
        } catch (const NoFreeSprite&) {
            out_ << "error no free sprite\n";
            return kExitNoFreeSprite;
        } catch (const TickCountFull&) {
            out_ << "error tick count full\n";
            return kExitTickCountFull;
        } catch (const MalformedAtRun& m) {
            malformed_ = m.error;
            return kExitMalformed;
        }
        return kExitOk;
    }

    // The line that a run stopped at with kExitMalformed.
    const std::optional<ParseError>& malformed() const { return malformed_; }
    void dump(std::ostream& out) const { writeDump(game_, out); }

    // ---- Host ----
    double random() override {
        if (const std::optional<double> r = random_.next()) return *r;
        throw DrawsExhausted{};
    }
    void playSound(int w) override { out_ << "sound " << w << '\n'; }
    void unloadGameWindow() override {
        out_ << "unload\n";
        game_.unloadWindow();
    }
    void openNameEntry(int row) override {
        out_ << "rankin " << row << '\n';
        game_.ranking[static_cast<size_t>(row)].Name = typedName_ ? *typedName_ : kNameBoxText;
        typedName_.reset();
    }
    void noFreeSprite() override { throw NoFreeSprite{}; }
    void traceTick(int64_t k) override { out_ << "tick " << k << '\n'; }
    void traceScore(int plus, int32_t total, int32_t gap) override {
        out_ << "score " << plus << ' ' << total << ' ' << gap << '\n';
    }
    void traceLevel(const std::string& text) override { out_ << "level " << text << '\n'; }
    void traceChance(const std::string& text) override { out_ << "chance " << text << '\n'; }
    void traceSpawn(int column, int kind, int sprite) override {
        out_ << "spawn " << column << ' ' << kind << ' ' << sprite << '\n';
    }
    void traceMsg(const std::string& text) override { out_ << "msg " << text << '\n'; }

private:
    using Op = Command::Op;

    // Runs a tick that has begun through its pauses. In each, what was done inside that Wait, in
    // file order; the core keeps it from swapping and holds a start over or a level choice until
    // the tick's end.
    void playPauses() {
        while (game_.paused()) {
            out_ << "wait\n";
            ++waitsRun_;
            const auto found = during_.find(waitsRun_);
            if (found != during_.end()) {
                const std::vector<std::shared_ptr<const Command>> inside =
                    std::move(found->second);
                during_.erase(found);
                for (const auto& c : inside) execute(*c);
            }
            game_.resume();
        }
    }

    // The commands that work on the program-wide state only, without a game window.
    static bool programWide(Op op) { return op == Op::Seed || op == Op::Draws || op == Op::Rank; }

    void newGame() {
        newDone_ = true;
        // Waits are counted per game window: what was meant for the dropped one never comes.
        waitsRun_ = 0;
        during_.clear();
        game_.loadWindow(*this);
        game_.setTimerEnabled(true);
    }

    void execute(const Command& c) {
        if (c.op == Op::During && c.waitNumber <= waitsRun_)
            throw MalformedAtRun{{c.line, "Wait " + std::to_string(c.waitNumber) +
                                              " has already passed (" + std::to_string(waitsRun_) +
                                              " since the last new)"}};
        if (!newDone_ && !programWide(c.op) && c.op != Op::New) newGame();
        const bool loaded = game_.windowLoaded();
        if (playOnGame(game_, random_, c, loaded)) return;
        switch (c.op) {
            case Op::New:
                newGame();
                break;
            case Op::Rank: {
                RankRec& entry = game_.ranking[static_cast<size_t>(c.rankIndex)];
                entry.Score = c.rankScore;
                entry.Level = c.rankLevel;
                entry.Name = c.rankName;
                break;
            }
            case Op::Board:
                // Only a full sprite pool refuses a cell, and noFreeSprite has thrown by then.
                if (loaded && !placeBoard(game_, c.board)) throw NoFreeSprite{};
                break;
            case Op::Sound:
                if (loaded) game_.screen.SoundOn = c.on;
                break;
            case Op::Tick:
                // A tick with the timer off or the window gone does nothing, and nothing in a
                // tick can turn the timer back on: stop early instead of idling through N.
                for (uint64_t n = 0; n < c.count; ++n) {
                    if (!game_.windowLoaded() || !game_.timerEnabled() || !out_) break;
                    if (game_.ticksRun() == std::numeric_limits<int64_t>::max())
                        throw TickCountFull{};
                    game_.Timer1_Timer();
                    playPauses();
                }
                break;
            case Op::Level:
                if (loaded) game_.chooseLevel(c.level);
                break;
            case Op::Dump:
                writeDump(game_, out_);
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
    }

    std::ostream& out_;
    Game game_;
    bool newDone_ = false;
    ScenarioRandom random_;
    int64_t waitsRun_ = 0;  // Waits since the last new
    std::map<int64_t, std::vector<std::shared_ptr<const Command>>> during_;
    std::optional<std::string> typedName_;  // for the next name entry
    std::optional<ParseError> malformed_;
};

// Reports a malformed line the way both modes do.
void reportMalformed(const ParseError& e, std::ostream& err) {
    err << "line " << e.line << ": " << e.reason << '\n';
}

// A stream buffer that takes everything and keeps nothing: the trace of a verification.
class Discard final : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

int runScenario(std::string_view text, std::ostream& out, std::ostream& err) {
    const Scenario scenario = parseScenario(text);
    Simulator simulator(out);
    const int status = simulator.run(scenario.commands);
    out.flush();
    if (!out) return kExitOutputFailed;
    if (status == kExitMalformed) reportMalformed(*simulator.malformed(), err);
    if (status != kExitOk) return status;
    if (scenario.error) {
        reportMalformed(*scenario.error, err);
        return kExitMalformed;
    }
    return kExitOk;
}

int verifyRecording(std::string_view text, std::ostream& out, std::ostream& err) {
    ParseError blockError;
    const std::optional<FinalState> expected = findFinalState(text, blockError);
    if (!expected) {
        if (blockError.line == 0)
            err << "mirelo-sim: " << blockError.reason << '\n';
        else
            reportMalformed(blockError, err);
        return kExitMalformed;
    }
    const Scenario scenario = parseScenario(text);
    Discard discard;
    std::ostream trace(&discard);
    Simulator simulator(trace);
    const int status = simulator.run(scenario.commands);
    if (status == kExitMalformed) {
        reportMalformed(*simulator.malformed(), err);
        return status;
    }
    if (status != kExitOk) {
        err << "mirelo-sim: the replay ended with error "
            << (status == kExitDrawsExhausted ? "draws exhausted"
                : status == kExitNoFreeSprite ? "no free sprite"
                                              : "tick count full")
            << '\n';
        return status;
    }
    if (scenario.error) {
        reportMalformed(*scenario.error, err);
        return kExitMalformed;
    }
    std::ostringstream dumped;
    simulator.dump(dumped);
    const std::vector<std::string> got = linesOf(dumped.str());
    const std::vector<ExpectedLine>& want = expected->lines;
    for (size_t k = 0; k < want.size() || k < got.size(); ++k) {
        const bool haveWant = k < want.size(), haveGot = k < got.size();
        if (haveWant && haveGot && want[k].text == got[k]) continue;
        out << "line " << (haveWant ? want[k].line : expected->endLine) << ": final state differs\n"
            << "expected: " << (haveWant ? want[k].text : "(the end of the final state)") << '\n'
            << "got:      " << (haveGot ? got[k] : "(the end of the dump)") << '\n';
        return kExitDiffers;
    }
    return kExitOk;
}

}  // namespace mirelo::sim
