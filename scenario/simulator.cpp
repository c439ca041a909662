// The simulator's front and host for the game core: ticks run at once, a text trace, the dump.
#include "scenario/simulator.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/game.h"
#include "scenario/dump.h"
#include "scenario/player.h"

namespace mirelo::scenario {

using namespace core;
namespace {

// Thrown out of the core when the play has stopped inside a tick; caught at the top of run().
struct PlayStopped {};

// What the name box holds when the hi-score window opens; confirmed as it is without a `name`.
constexpr const char* kNameBoxText = "Youre Name";

class Simulator final : public Host, public PlayerFront {
public:
    Simulator(std::ostream& out, LineReader& input) : out_(out), player_(game_, *this, input) {}

    // Plays the scenario to its end or to a stop (player().stop()); false when the trace
    // could not be written.
    void run() {
        try {
            while (player_.nextTick()) runTick();
        } catch (const PlayStopped&) {
        }
    }
    const Player& player() const { return player_; }
    void dump(std::ostream& out) const { writeDump(game_, out); }

    // ---- PlayerFront ----
    void loadWindow() override { game_.loadWindow(*this); }
    void setSound(bool on) override { game_.screen.SoundOn = on; }
    void chooseLevel(int level) override { game_.chooseLevel(level); }
    void dump() override { writeDump(game_, out_); }
    bool goesOn() const override { return static_cast<bool>(out_); }

    // ---- Host ----
    double random() override {
        if (const std::optional<double> r = player_.draw()) return *r;
        throw PlayStopped{};
    }
    void playSound(int w) override { out_ << "sound " << w << '\n'; }
    void unloadGameWindow() override {
        out_ << "unload\n";
        game_.unloadWindow();
    }
    void openNameEntry(int row) override {
        out_ << "rankin " << row << '\n';
        game_.ranking[static_cast<size_t>(row)].Name =
            player_.takeTypedName().value_or(kNameBoxText);
    }
    void noFreeSprite() override {
        player_.noFreeSprite();
        throw PlayStopped{};
    }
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
    // A tick as the timer would fire it, its pauses passed through at once: in each, what the
    // scenario does inside it, then its end.
    void runTick() {
        game_.Timer1_Timer();
        while (game_.paused()) {
            out_ << "wait\n";
            player_.pauseBegins();
            // The program ended inside this pause: the tick goes no further.
            if (player_.stop() || player_.ended()) return;
            game_.resume();
        }
    }

    std::ostream& out_;
    Game game_;
    Player player_;
};

// Reports a malformed line the way both modes do.
void reportMalformed(const ParseError& e, std::ostream& err) {
    err << "line " << e.line << ": " << e.reason << '\n';
}

void reportInput(std::string_view inputName, const std::string& reason, std::ostream& err) {
    err << "mirelo-sim: " << inputName << ": " << reason << '\n';
}

// The stops that end the trace with an error line, and their statuses.
struct RunError {
    PlayStop::Kind kind;
    const char* text;
    int status;
};
constexpr RunError kRunErrors[] = {
    {PlayStop::Kind::DrawsExhausted, "draws exhausted", kExitDrawsExhausted},
    {PlayStop::Kind::NoFreeSprite, "no free sprite", kExitNoFreeSprite},
    {PlayStop::Kind::TickCountFull, "tick count full", kExitTickCountFull},
};
const RunError* runError(const std::optional<PlayStop>& stop) {
    if (!stop) return nullptr;
    for (const RunError& e : kRunErrors)
        if (e.kind == stop->kind) return &e;
    return nullptr;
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

int runScenario(LineReader& input, std::string_view inputName, std::ostream& out,
                std::ostream& err) {
    Simulator simulator(out, input);
    simulator.run();
    const std::optional<PlayStop>& stop = simulator.player().stop();
    if (const RunError* e = runError(stop)) out << "error " << e->text << '\n';
    out.flush();
    if (!out) return kExitOutputFailed;
    if (const RunError* e = runError(stop)) return e->status;
    if (!stop) return kExitOk;
    if (stop->kind == PlayStop::Kind::InputFailed)
        reportInput(inputName, stop->error.reason, err);
    else
        reportMalformed(stop->error, err);
    return kExitMalformed;
}

int runScenario(std::string_view text, std::ostream& out, std::ostream& err) {
    LineReader input(text);
    return runScenario(input, "-", out, err);
}

int verifyRecording(LineReader& input, std::string_view inputName, std::ostream& out,
                    std::ostream& err) {
    FinalStateWatcher block;
    input.watch([&block](const LineReader::Line& line) { block.see(line); });
    Discard discard;
    std::ostream trace(&discard);
    Simulator simulator(trace, input);
    simulator.run();
    // The final state is at the end: whatever stopped the replay, the rest is read for it.
    while (input.next()) {
    }
    if (input.failure()) {
        reportInput(inputName, *input.failure(), err);
        return kExitMalformed;
    }
    ParseError blockError;
    const std::optional<FinalState> expected = block.result(input.lineNumber(), blockError);
    const std::optional<PlayStop>& stop = simulator.player().stop();
    if (!expected) {
        if (blockError.line != 0) {
            reportMalformed(blockError, err);
            return kExitMalformed;
        }
        if (stop && stop->kind == PlayStop::Kind::Malformed) {
            reportMalformed(stop->error, err);
            return kExitMalformed;
        }
        // Every line is well formed: a recording whose program was killed before its end.
        err << "mirelo-sim: " << inputName << ": no final state: the recording ends after line "
            << input.lineNumber()
            << " without one (it was cut short), so there is nothing to compare\n";
        return kExitNoFinalState;
    }
    if (const RunError* e = runError(stop)) {
        err << "mirelo-sim: the replay ended with error " << e->text << '\n';
        return e->status;
    }
    if (stop) {
        reportMalformed(stop->error, err);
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

int verifyRecording(std::string_view text, std::ostream& out, std::ostream& err) {
    LineReader input(text);
    return verifyRecording(input, "-", out, err);
}

}  // namespace mirelo::scenario
