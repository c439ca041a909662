// The scenario writer: random command sequences written and read back to the same commands, and
// the written form of the lines a recorder depends on.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/writer.h"

namespace {

using mirelo::scenario::BoardRows;
using mirelo::scenario::Command;
using mirelo::scenario::Variable;
using mirelo::scenario::variableTable;
namespace scenario = mirelo::scenario;
using Op = Command::Op;

// What a command means, its line left out.
bool sameCommand(const Command& a, const Command& b) {
    // Once the ops are known to match, the switch can choose fields by a.op alone and read the
    // same ones from b.
    if (a.op != b.op) return false;
    switch (a.op) {
        case Op::New:
        case Op::Release:
        case Op::Restart:
        case Op::Dump:
        case Op::End:
            return true;
        case Op::Seed:
            return a.seed == b.seed;
        case Op::Draws:
            return a.draws == b.draws;
        case Op::Rank:
            return a.rankIndex == b.rankIndex && a.rankScore == b.rankScore &&
                   a.rankLevel == b.rankLevel && a.rankName == b.rankName;
        case Op::Set:
            return a.variable == b.variable && a.value == b.value;
        case Op::Board:
            for (size_t r = 0; r < 10; ++r)
                for (size_t c = 0; c < 7; ++c) {
                    // Both boards are dereferenced unchecked, so a Board command passed here must
                    // carry its rows. A difference in one cell's kind or falling flag is enough to
                    // make the commands unequal.
                    const auto &x = (*a.board)[r][c], &y = (*b.board)[r][c];
                    if (x.kind != y.kind || x.falling != y.falling) return false;
                }
            return true;
        case Op::Sound:
        case Op::Timer:
            return a.on == b.on;
        case Op::Tick:
            return a.count == b.count;
        case Op::Key:
            return a.keyCode == b.keyCode;
        case Op::Level:
            return a.level == b.level;
        case Op::During:
            // The inner commands are compared by the same function. What inside() generates is not
            // itself a During, so for random commands this goes one level deep.
            return a.waitNumber == b.waitNumber && sameCommand(*a.inner, *b.inner);
        case Op::Name:
            return a.name == b.name;
    }
    // The switch has no default, so a compiler with switch warnings can point out an Op left out
    // of it. Such a value ends up here and compares unequal even to itself.
    return false;
}

// Random commands of every kind, with the values at the edges of their ranges and names made
// to need quoting: blanks and tabs at either end, quotes, backslashes, a CR, '#', UTF-8.
class RandomCommands {
public:
    // The seed fixes the engine's whole output, so within one build the seed named in a failure's
    // trace is enough to make the same commands again.
    explicit RandomCommands(uint64_t seed) : rng_(seed) {}

    Command any() {
        // Cases 0 to 9 have one chance in sixteen each. The other six values, 10 to 15, fall to
        // the default, which spreads them over the six commands that inside(false) can make.
        switch (pick(16)) {
            case 0:
                return scenario::newCommand();
            case 1:
                return scenario::seedCommand(edgy<uint64_t>());
            case 2: {
                std::vector<double> draws;
                const int n = pick(6);
                // n runs from 0 to 5, so an empty list of draws is written and read back too.
                for (int k = 0; k < n; ++k) draws.push_back(draw());
                return scenario::drawsCommand(std::move(draws));
            }
            case 3:
                return scenario::rankCommand(pick(5), edgy<int32_t>(), edgy<int16_t>(), name());
            case 4: {
                const scenario::VariableInfo& v = variableTable()[pick(variableTable().size())];
                std::uniform_int_distribution<int64_t> value(v.min, v.max);
                // One time in three the value is an end of the variable's range, either end
                // equally likely. Otherwise it lies anywhere from min to max, both included.
                const int64_t x = pick(3) == 0 ? (pick(2) ? v.min : v.max) : value(rng_);
                // A truth variable takes the negated value: an x of 1 is passed as -1. The form
                // test below has the matching text, KeyFree -1 written as 1.
                return scenario::setCommand(v.variable, static_cast<int32_t>(v.truth ? -x : x));
            }
            case 5: {
                BoardRows rows{};
                for (auto& row : rows)
                    for (auto& cell : row) {
                        // A third of the cells get kind 0, the rest a kind from 1 to 18.
                        cell.kind = static_cast<int16_t>(pick(3) == 0 ? 0 : 1 + pick(18));
                        // The check on kind comes first, so a cell of kind 0 is not marked as
                        // falling.
                        cell.falling = cell.kind != 0 && pick(2) == 0;
                    }
                return scenario::boardCommand(rows);
            }
            case 6:
                return scenario::tickCommand(pick(4) == 0 ? edgy<uint64_t>() : pick(1000));
            case 7:
                return scenario::dumpCommand();
            case 8:
                return scenario::nameCommand(name());
            case 9:
                // The Wait number is the int64_t maximum one time in three, otherwise 1 to 500. It
                // does not come out as 0.
                return scenario::duringCommand(
                    pick(3) == 0 ? std::numeric_limits<int64_t>::max() : 1 + pick(500),
                    inside(true));
            default: return inside(false);
        }
    }

private:
    // A command a Wait may carry, `end` only inside one.
    Command inside(bool inWait) {
        // With 7 choices the value 6 reaches the default and gives `end`. With 6 choices the
        // highest value is 5, so `end` cannot come up outside a Wait.
        switch (pick(inWait ? 7 : 6)) {
            case 0:
                return scenario::keyCommand(edgy<int16_t>());
            case 1:
                return scenario::releaseCommand();
            case 2:
                return scenario::restartCommand();
            case 3:
                return scenario::levelCommand(1 + pick(9));
            case 4:
                return scenario::soundCommand(pick(2) == 0);
            case 5:
                return scenario::timerCommand(pick(2) == 0);
            default:
                return scenario::endCommand();
        }
    }
    // Joins up to five pieces, none at all giving the empty name. Neighbouring pieces make further
    // cases: a backslash piece followed by a quote piece reads the same as the ready-made pair.
    std::string name() {
        static const char* const kPieces[] = {" ", "\t", "\"", "\\", "\\\"", "#", "\r", "a",
                                              "Goro", "山田", "　", "x y", "\"\"", "\\\\"};
        std::string s;
        const int n = pick(6);
        for (int k = 0; k < n; ++k) s += kPieces[pick(std::size(kPieces))];
        return s;
    }
    // Values from 0 up to just below 1, with both ends and the smallest denormal forced in.
    // sameCommand compares draws with ==, so the written digits must restore the exact double.
    double draw() {
        switch (pick(4)) {
            case 0: return 0.0;
            case 1: return std::nextafter(1.0, 0.0);
            case 2: return std::numeric_limits<double>::denorm_min();
            default: return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        }
    }
    // One call in four gives T's minimum and one in four its maximum; the rest come from the
    // middle of the range.
    template <class T>
    T edgy() {
        switch (pick(4)) {
            case 0: return std::numeric_limits<T>::min();
            case 1: return std::numeric_limits<T>::max();
            default:
                // Halving the limits makes them fit the int64_t distribution for uint64_t too: its
                // maximum halved is exactly the int64_t maximum. For int16_t the range becomes
                // -16384 to 16383.
                return static_cast<T>(std::uniform_int_distribution<int64_t>(
                    std::numeric_limits<T>::min() / 2, std::numeric_limits<T>::max() / 2)(rng_));
        }
    }
    // Gives 0 to n - 1, each equally likely. n must be at least 1, because 0 - 1 wraps to the
    // largest size_t.
    int pick(size_t n) {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(rng_));
    }
    // Shared by all the helpers, so one draw more or less in any of them changes the commands that
    // follow for the same seed.
    std::mt19937_64 rng_;
};

TEST(ScenarioWriter, RandomCommandsReadBackToTheSameCommands) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomCommands random(seed);
        std::vector<Command> commands;
        for (int k = 0; k < 60; ++k) commands.push_back(random.any());
        const std::string text = scenario::writeScenario(commands);
        const scenario::Scenario read = scenario::parseScenario(text);
        // read.error is dereferenced only when the assertion fails, which is when it is set.
        ASSERT_FALSE(read.error) << "line " << read.error->line << ": " << read.error->reason
                                 << "\n" << text;
        // The loop below indexes both vectors by the same k, so a difference in length has to end
        // the test here.
        ASSERT_EQ(read.commands.size(), commands.size()) << text;
        for (size_t k = 0; k < commands.size(); ++k)
            ASSERT_TRUE(sameCommand(read.commands[k], commands[k]))
                << "command " << k << " written as: " << scenario::writeCommand(commands[k]);
        // Written again, the commands read give the same text.
        EXPECT_EQ(scenario::writeScenario(read.commands), text);
    }
}

// The round trip above would pass for a form that writer and parser merely agree on; this pins the
// text itself. An empty name leaves the argument out, a leading blank brings quotes, and a
// trailing blank alone does not.
TEST(ScenarioWriter, WritesTheFormsTheFormatGives) {
    const struct {
        Command command;
        const char* written;
    } cases[] = {
        {scenario::tickCommand(1), "tick 1\n"},
        {scenario::duringCommand(3, scenario::keyCommand(39)), "during 3 key 39\n"},
        {scenario::duringCommand(12, scenario::endCommand()), "during 12 end\n"},
        {scenario::setCommand(Variable::KeyFree, -1), "set KeyFree 1\n"},
        {scenario::setCommand(Variable::Score, -5), "set Score -5\n"},
        {scenario::rankCommand(4, 100, 1, ""), "rank 4 100 1\n"},
        {scenario::rankCommand(0, 5, 2, " Goro"), "rank 0 5 2 \" Goro\"\n"},
        {scenario::nameCommand(""), "name\n"},
        {scenario::nameCommand("\"a\\b\""), "name \"\\\"a\\\\b\\\"\"\n"},
        {scenario::nameCommand("山田　太郎 "), "name 山田　太郎 \n"},
        {scenario::seedCommand(std::numeric_limits<uint64_t>::max()),
         "seed 18446744073709551615\n"},
    };
    // EXPECT rather than ASSERT, so one wrong form does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(scenario::writeCommand(c.command), c.written);
}

}  // namespace
