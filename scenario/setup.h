// What a scenario's set-up commands do to a game wherever it is played: its random source,
// `set` and `board`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/game.h"
#include "scenario/scenario.h"

namespace mirelo::scenario {

// The random source of `seed N` (splitmix64, `seed 1` at start) or `draws R1 R2 ...`.
class ScenarioRandom {
public:
    void seed(uint64_t seed) {
        draws_.reset();
        splitMix_.seed(seed);
    }
    void useDraws(std::vector<double> draws) {
        draws_ = std::move(draws);
        next_ = 0;
    }
    // The next number; nothing once the listed draws are used up.
    std::optional<double> next() {
        if (!draws_) return splitMix_.next();
        if (next_ >= draws_->size()) return std::nullopt;
        return (*draws_)[next_++];
    }

private:
    core::SplitMix64 splitMix_{1};
    std::optional<std::vector<double>> draws_;
    size_t next_ = 0;
};

// `set NAME VALUE`: the value is in range (the parser has checked it); nothing is shown or moved.
void setVariable(core::Game& game, Variable variable, int32_t value);

// `board`: every occupied cell erased, then the rows filled in reading order. False when a cell
// finds no hidden sprite (the cells before it are placed).
bool placeBoard(core::Game& game, const BoardRows& rows);

}  // namespace mirelo::scenario
