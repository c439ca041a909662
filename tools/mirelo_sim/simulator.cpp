// The simulator's host for the game core: scripted randomness, a text trace, the scenario commands.
#include "tools/mirelo_sim/simulator.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/game.h"

namespace mirelo::sim {
namespace {

// Thrown out of the core to end the run; caught at the top of runScenario.
struct DrawsExhausted {};
// Raised both from the core's noFreeSprite callback and from placeBoard, so a full sprite pool
// ends the run the same way whether play or a board command filled it.
struct NoFreeSprite {};
// The core counts a window's ticks in 64 bits; the simulator stops before that count overflows.
struct TickCountFull {};

// Plays scenario commands on the one Game it owns and is itself the Host that game calls back. The
// trace therefore comes out in the order things happen: most callbacks write one line straight to
// out_, between the lines of the command that caused them. Conditions that must stop the whole run
// travel as exceptions through the core up to run.
class Simulator final : public Host {
  public:
    // Only a reference to the stream is kept, so it must outlive the simulator.
    explicit Simulator(std::ostream& out) : out_(out) {}

    // Runs the commands in order; returns the exit status of the run (0 when all ran).
    int run(const std::vector<Command>& commands) {
        // The try stands outside the loop, so a stop drops the rest of the current command and all
        // later ones. Trace lines already written stay, followed by one error line.
        try {
            for (const Command& c : commands) {
                execute(c);
                // Checked after each command, so a stream that has failed ends the run instead of
                // the remaining commands playing to no output.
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
        }
        return kExitOk;
    }

    // ---- Host ----
    double random() override {
        // Scripted draws and the generator never mix: whichever of Seed and Draws ran last decides
        // the source. With two scripted draws, the calls return items 0 and 1, and the third finds
        // nextDraw_ at 2 and throws.
        if (!useDraws_) return splitMix_.next();
        if (nextDraw_ >= draws_.size()) throw DrawsExhausted{};
        return draws_[nextDraw_++];
    }
    void playSound(int w) override { out_ << "sound " << w << '\n'; }
    void wait() override { out_ << "wait\n"; }
    void unloadGameWindow() override {
        // The trace line comes before the unload, so anything the core reports while unloading
        // follows it.
        out_ << "unload\n";
        game_.unloadWindow();
    }
    void openNameEntry(int row) override { out_ << "rankin " << row << '\n'; }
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

    // The commands that work on the program-wide state only, without a game window.
    static bool programWide(Op op) { return op == Op::Seed || op == Op::Draws || op == Op::Rank; }

    // Serves both the New command and the implicit first load. newDone_ is never cleared, so once
    // a window has been unloaded, only an explicit New brings one back. The timer is switched on
    // here because Tick does nothing while it is off.
    void newGame() {
        newDone_ = true;
        game_.loadWindow(*this);
        game_.setTimerEnabled(true);
    }

    void execute(const Command& c) {
        // The first command that needs a window loads one. Seed, Draws and Rank do not, so they
        // can be placed ahead of it and the load already uses their randomness: Draws followed by
        // Tick loads the game with the scripted draws in place.
        if (!newDone_ && !programWide(c.op) && c.op != Op::New) newGame();
        // Read after the possible load above, so a first command sees the new window. Once the
        // window is gone, the commands guarded by this flag are silently skipped. Set is not
        // guarded and still writes its variable.
        const bool loaded = game_.windowLoaded();
        switch (c.op) {
            case Op::New:
                newGame();
                break;
            case Op::Seed:
                useDraws_ = false;
                splitMix_.seed(c.seed);
                break;
            case Op::Draws:
                useDraws_ = true;
                // A new list replaces the old one, and unused draws of the old list are dropped.
                // The index has to go back to 0 with it, or the new list would be entered partway.
                draws_ = c.draws;
                nextDraw_ = 0;
                break;
            case Op::Rank: {
                // The index is not checked here, so it must already lie within the ranking table.
                RankRec& entry = game_.ranking[static_cast<size_t>(c.rankIndex)];
                entry.Score = c.rankScore;
                entry.Level = c.rankLevel;
                entry.Name = c.rankName;
                break;
            }
            case Op::Set:
                setVariable(c.variable, c.value);
                break;
            case Op::Board:
                if (loaded) placeBoard(c.board);
                break;
            case Op::Sound:
                if (loaded) game_.screen.SoundOn = c.on;
                break;
            case Op::Timer:
                if (loaded) game_.setTimerEnabled(c.on);
                break;
            case Op::Tick:
                // A tick with the timer off or the window gone does nothing, and nothing in a
                // tick can turn the timer back on: stop early instead of idling through N.
                for (uint64_t n = 0; n < c.count; ++n) {
                    // Tested before every tick, because a tick can itself unload the window, stop
                    // the timer or make the output fail.
                    if (!game_.windowLoaded() || !game_.timerEnabled() || !out_) break;
                    // Checked before the tick runs, so the counter may reach its maximum but is
                    // never raised past it.
                    if (game_.ticksRun() == std::numeric_limits<int64_t>::max()) throw TickCountFull{};
                    game_.Timer1_Timer();
                }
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
                if (loaded) game_.chooseLevel(c.level);
                break;
            case Op::Dump:
                dump();
                break;
        }
    }

    void setVariable(Variable v, int32_t value) {
        // Score is the one variable that takes the full 32-bit value. The others use this narrowed
        // copy, which would turn a score of 100000 into -31072.
        const auto v16 = static_cast<int16_t>(value);  // the parser has checked the range
        switch (v) {
            case Variable::Phase:
                game_.Phase = v16;
                break;
            case Variable::SpawnWait:
                game_.SpawnWait = v16;
                break;
            case Variable::Level:
                game_.Level = v16;
                break;
            case Variable::Score:
                game_.Score = value;
                break;
            case Variable::Chance:
                game_.Chance = v16;
                break;
            case Variable::SaruPos:
                game_.SaruPos = v16;
                break;
            case Variable::SaruPose:
                game_.SaruPose = v16;
                break;
            case Variable::KeyFree:
                game_.KeyFree = v16;
                break;
            case Variable::AnimFrame:
                game_.AnimFrame = v16;
                break;
            case Variable::HitCount:
                game_.HitCount = v16;
                break;
            case Variable::HitPoints:
                game_.HitPoints = v16;
                break;
        }
    }

    void placeBoard(const BoardRows& rows) {
        // The given rows replace the whole board. Clearing first makes cells of kind 0 end up
        // empty and gives placeTile the empty cells it needs.
        game_.clearBoard();
        for (int i = 0; i < kRows; ++i) {
            for (int j = 0; j < kColumns; ++j) {
                const BoardCell& cell = rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
                if (cell.kind == 0) continue;
                // The cell is empty and the kind valid, so only a full sprite pool refuses it,
                // and noFreeSprite has thrown by then.
                if (!game_.placeTile(i, j, cell.kind, cell.falling)) throw NoFreeSprite{};
            }
        }
    }

    void dump() {
        // The ranking is kept apart from the window, so it is still printed after an unload, while
        // the state, board and sprite lines are left out.
        if (!game_.windowLoaded()) {
            out_ << "unloaded\n";
            dumpRanking();
            return;
        }
        const Game& g = game_;
        const Screen& s = g.screen;
        // Phase and KeyFree are 16-bit numbers used as flags: any nonzero value, such as -1,
        // prints as 1.
        out_ << "state phase=" << (g.Phase ? 1 : 0) << " spawnwait=" << g.SpawnWait
             << " level=" << g.Level << " score=" << g.Score << " chance=" << g.Chance
             << " saru=" << g.SaruPos << " pose=" << g.SaruPose
             << " keyfree=" << (g.KeyFree ? 1 : 0) << " hitcount=" << g.HitCount
             << " hitpoints=" << g.HitPoints << " anim=" << g.AnimFrame
             << " interval=" << s.TimerInterval << '\n';
        for (int i = 0; i < kRows; ++i) {
            out_ << "row " << i << ':';
            for (int j = 0; j < kColumns; ++j) {
                const Cell& cell = g.board[static_cast<size_t>(i)][static_cast<size_t>(j)];
                out_ << ' ';
                // An empty cell prints as a dot. Any other prints its kind, an f if it is falling,
                // then @ and its sprite number: kind 3 falling with sprite 12 gives 3f@12.
                if (cell.Kind == 0) {
                    out_ << '.';
                    continue;
                }
                out_ << cell.Kind << (cell.Falling ? "f" : "") << '@' << cell.SprNo;
            }
            out_ << '\n';
        }
        for (int k = 0; k < kSpriteCount; ++k) {
            const Sprite& sp = s.Spright[static_cast<size_t>(k)];
            // Hidden sprites are left out but k still counts them, so the printed numbers can have
            // gaps.
            if (!sp.visible) continue;
            out_ << "sprite " << k << " pic " << sp.picture << " x " << sp.left << " y " << sp.top
                 << " w " << sp.width << " h " << sp.height << (sp.stretch ? " stretch" : "")
                 << '\n';
        }
        out_ << "saru x " << s.SaruLeft << " pose " << s.SaruPicture << '\n';
        out_ << "spout x " << s.SpoutLeft << '\n';
        out_ << "banner " << s.BannerBitmap << '\n';
        dumpRanking();
    }

    void dumpRanking() {
        for (int i = 0; i < kRankCount; ++i) {
            const RankRec& r = game_.ranking[static_cast<size_t>(i)];
            out_ << "rank " << i << ' ' << r.Score << ' ' << r.Level;
            // The name comes last on the line, and an empty one leaves no trailing space: a
            // nameless entry reads "rank 0 1200 3".
            if (!r.Name.empty()) out_ << ' ' << r.Name;
            out_ << '\n';
        }
    }

    std::ostream& out_;
    Game game_;
    bool newDone_ = false;
    // The fixed starting seed makes a scenario without Seed or Draws run the same way each time.
    SplitMix64 splitMix_{1};
    bool useDraws_ = false;
    std::vector<double> draws_;
    size_t nextDraw_ = 0;
};

}  // namespace

// The text is parsed in full first, and the commands the parser returns are run even when it also
// reports an error. When several things go wrong, failed output outranks an early stop of the run,
// which outranks a malformed line.
int runScenario(std::string_view text, std::ostream& out, std::ostream& err) {
    const Scenario scenario = parseScenario(text);
    Simulator simulator(out);
    const int status = simulator.run(scenario.commands);
    // Buffered text may fail only when it is really written, so the stream is flushed before its
    // state is tested. This also catches a failure on the error line that run writes after its
    // last check.
    out.flush();
    if (!out) return kExitOutputFailed;
    if (status != kExitOk) return status;
    if (scenario.error) {
        err << "line " << scenario.error->line << ": " << scenario.error->reason << '\n';
        return kExitMalformed;
    }
    return kExitOk;
}

}  // namespace mirelo::sim
