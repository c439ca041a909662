// The state block that mirelo-sim's `dump` prints, shared with the game window's recorder.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "core/game.h"

namespace mirelo::scenario {

// Prints the state block of `game`: the state line, the rows, the shown sprites, the monkey,
// the spout and the banner, then the ranking; only "unloaded" and the ranking once the game
// window is gone. `nameText` turns a stored ranking name into the text printed (the window
// passes its CP932 decoder); without it the stored bytes are printed as they are.
void writeDump(const core::Game& game, std::ostream& out,
               const std::function<std::string(const std::string&)>& nameText = {});

}  // namespace mirelo::scenario
