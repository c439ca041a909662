// The state block of `dump`: the one printer behind mirelo-sim's dumps and the recordings' end.
#include "scenario/dump.h"

namespace mirelo::scenario {

using namespace core;
namespace {

// Prints a game's state as text lines in a fixed order and changes nothing in the game. writeDump
// chooses between the full block and the short "unloaded" form; both end in writeRanking, which
// needs no game window. The optional name converter is handed through and applies to ranking names
// alone.
void writeRanking(const Game& g, std::ostream& out,
                  const std::function<std::string(const std::string&)>& nameText) {
    for (int i = 0; i < kRankCount; ++i) {
        const RankRec& r = g.ranking[static_cast<size_t>(i)];
        out << "rank " << i << ' ' << r.Score << ' ' << r.Level;
        // The converted text is what is tested for emptiness; an empty name drops its separating
        // blank too, so the line ends after the level.
        const std::string name = nameText ? nameText(r.Name) : r.Name;
        if (!name.empty()) out << ' ' << name;
        out << '\n';
    }
}

}  // namespace

void writeDump(const Game& g, std::ostream& out,
               const std::function<std::string(const std::string&)>& nameText) {
    if (!g.windowLoaded()) {
        out << "unloaded\n";
        writeRanking(g, out, nameText);
        return;
    }
    const Screen& s = g.screen;
    out << "state phase=" << (g.Phase ? 1 : 0) << " spawnwait=" << g.SpawnWait
        << " level=" << g.Level << " score=" << g.Score << " chance=" << g.Chance
        << " saru=" << g.SaruPos << " pose=" << g.SaruPose << " keyfree=" << (g.KeyFree ? 1 : 0)
        << " hitcount=" << g.HitCount << " hitpoints=" << g.HitPoints << " anim=" << g.AnimFrame
        << " interval=" << s.TimerInterval << '\n';
    for (int i = 0; i < kRows; ++i) {
        out << "row " << i << ':';
        for (int j = 0; j < kColumns; ++j) {
            const Cell& cell = g.board[static_cast<size_t>(i)][static_cast<size_t>(j)];
            out << ' ';
            // Kind 0 prints as a bare dot whatever the cell's other fields hold. A falling cell of
            // Kind 3 with SprNo 17 prints as 3f@17.
            if (cell.Kind == 0) {
                out << '.';
                continue;
            }
            out << cell.Kind << (cell.Falling ? "f" : "") << '@' << cell.SprNo;
        }
        out << '\n';
    }
    for (int k = 0; k < kSpriteCount; ++k) {
        const Sprite& sp = s.Spright[static_cast<size_t>(k)];
        // Hidden sprites are left out but not renumbered, so the printed numbers are array indices
        // and may have gaps.
        if (!sp.visible) continue;
        out << "sprite " << k << " pic " << sp.picture << " x " << sp.left << " y " << sp.top
            << " w " << sp.width << " h " << sp.height << (sp.stretch ? " stretch" : "") << '\n';
    }
    out << "saru x " << s.SaruLeft << " pose " << s.SaruPicture << '\n';
    out << "spout x " << s.SpoutLeft << '\n';
    out << "banner " << s.BannerBitmap << '\n';
    writeRanking(g, out, nameText);
}

}  // namespace mirelo::scenario
