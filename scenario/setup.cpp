// What a scenario's setup commands do to a game.
#include "scenario/setup.h"

namespace mirelo::scenario {

using namespace core;

namespace {

// The 16-bit variables `set` may write; Score is the one 32-bit variable.
int16_t* variable16(Game& g, Variable v) {
    switch (v) {
        case Variable::Phase:
            return &g.Phase;
        case Variable::SpawnWait:
            return &g.SpawnWait;
        case Variable::Level:
            return &g.Level;
        case Variable::Chance:
            return &g.Chance;
        case Variable::SaruPos:
            return &g.SaruPos;
        case Variable::SaruPose:
            return &g.SaruPose;
        case Variable::KeyFree:
            return &g.KeyFree;
        case Variable::AnimFrame:
            return &g.AnimFrame;
        case Variable::HitCount:
            return &g.HitCount;
        case Variable::HitPoints:
            return &g.HitPoints;
        case Variable::Score:
            break;
    }
    return nullptr;
}

}  // namespace

void setVariable(Game& game, Variable variable, int32_t value) {
    if (int16_t* v16 = variable16(game, variable))
        *v16 = static_cast<int16_t>(value);
    else
        game.Score = value;
}

bool placeBoard(Game& game, const BoardRows& rows) {
    game.clearBoard();
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            const BoardCell& cell = rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
            // The cell is empty and the kind valid, so only a full sprite pool refuses it.
            if (cell.kind != 0 && !game.placeTile(i, j, cell.kind, cell.falling)) return false;
        }
    }
    return true;
}

}  // namespace mirelo::scenario
