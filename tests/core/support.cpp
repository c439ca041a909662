// The recording host, the text boards and the invariant checker of the core tests.
#include "tests/core/support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>

namespace mirelo::test {

using namespace core;

// ---------------------------------------------------------------- the recording host

void RecordingHost::clear() {
    events.clear();
    sounds.clear();
    nameRows.clear();
    waits = unloads = noFreeSprites = timerChanges = 0;
    // The count restarts with the recording, while numbers still waiting in `draws` survive; a
    // test that reuses the host has to replace them itself.
    drawsTaken = 0;
}

std::vector<std::string> RecordingHost::only(std::initializer_list<const char*> words) const {
    std::vector<std::string> out;
    for (const std::string& e : events) {
        for (const char* w : words) {
            const size_t n = std::strlen(w);
            // The match must end at the end of the line or at a blank, so "score" finds "score 10
            // 10 0" but would not find "scores". A phrase such as "msg You lose" works as well.
            if (e.compare(0, n, w) == 0 && (e.size() == n || e[n] == ' ')) {
                out.push_back(e);
                // Stopping at the first match keeps a line from being listed twice when several
                // words fit it. The result follows the order of events, not that of the words.
                break;
            }
        }
    }
    return out;
}

int RecordingHost::count(const std::string& text) const {
    int n = 0;
    // The whole line has to match, unlike in only(). With recordEvents off there are no lines, so
    // the result is 0.
    for (const std::string& e : events) n += e == text;
    return n;
}

void RecordingHost::line(std::string text) {
    if (recordEvents) events.push_back(std::move(text));
}

double RecordingHost::random() {
    ++drawsTaken;
    // Scripted numbers go first and the generator takes over when they run out, so a test can fix
    // the first few draws and leave the rest to a seed.
    if (!draws.empty()) {
        const double r = draws.front();
        draws.pop_front();
        return r;
    }
    if (source) return source->next();
    // ADD_FAILURE does not stop the test: the game gets 0.0 and plays on, so later failures in the
    // same test may merely follow from this one.
    ADD_FAILURE() << "the game drew random number " << drawsTaken << " but the script has run out";
    return 0.0;
}

void RecordingHost::playSound(int w) {
    sounds.push_back(w);
    // line() checks recordEvents itself; testing it here as well avoids building the string when
    // nothing is kept. The sound number above is stored either way.
    if (recordEvents) line("sound " + std::to_string(w));
}

void playTick(Game& game, RecordingHost& host) {
    // Timer1_Timer() returns either at the end of the tick or at a pause. For each pause the
    // host's hook runs first and resume() then carries on, possibly to a further pause, so on
    // return the game is no longer paused. A tick without pauses skips the loop body.
    for (game.Timer1_Timer(); game.paused(); game.resume()) host.pauseBegins();
}

void RecordingHost::pauseBegins() {
    ++waits;
    // The line is written before the hook runs, so whatever the hook causes is recorded after its
    // "wait".
    line("wait");
    // Calling an empty std::function throws, hence the test.
    if (onWait) onWait(waits);
}

void RecordingHost::unloadGameWindow() {
    ++unloads;
    line("unload");
}

void RecordingHost::openNameEntry(int row) {
    nameRows.push_back(row);
    if (recordEvents) line("rankin " + std::to_string(row));
    if (onNameEntry) {
        // The hook replaces the default entry: a test that sets one has to store a name itself if
        // it wants one in the ranking.
        onNameEntry(row);
    } else if (game && row >= 0 && row < kRankCount) {
        game->ranking[row].Name = enteredName;
    }
}

void RecordingHost::noFreeSprite() {
    ++noFreeSprites;
    line("nofree");
}

void RecordingHost::timerChanged() { ++timerChanges; }

void RecordingHost::traceTick(int64_t k) {
    if (recordEvents) line("tick " + std::to_string(k));
}

void RecordingHost::traceScore(int plus, int32_t total, int32_t gap) {
    if (recordEvents)
        line("score " + std::to_string(plus) + " " + std::to_string(total) + " " +
             std::to_string(gap));
}

void RecordingHost::traceLevel(const std::string& text) {
    if (recordEvents) line("level " + text);
}

void RecordingHost::traceChance(const std::string& text) {
    if (recordEvents) line("chance " + text);
}

void RecordingHost::traceSpawn(int column, int kind, int sprite) {
    // The order is column, kind, sprite: "spawn 0 5 1" is an empty flask in column 0 drawn with
    // sprite 1.
    if (recordEvents)
        line("spawn " + std::to_string(column) + " " + std::to_string(kind) + " " +
             std::to_string(sprite));
}

void RecordingHost::traceMsg(const std::string& text) {
    if (recordEvents) line("msg " + text);
}

// ---------------------------------------------------------------- text boards

namespace {

struct Token {
    int kind = 0;
    bool falling = false;
};

// Reads one cell of a text board: "." is empty, "12f" is kind 12 falling. On false `out` may be
// half filled, so the caller must not use it.
bool parseToken(const std::string& s, Token& out) {
    if (s == ".") {
        out = {};
        return true;
    }
    std::string digits = s;
    out.falling = !digits.empty() && digits.back() == 'f';
    if (out.falling) digits.pop_back();
    // This rejects a lone "f", "0", leading zeros and more than two digits, so that std::stoi
    // below, once the digits are checked, can neither throw nor overflow.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0') return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    out.kind = std::stoi(digits);
    // Kinds up to 18 are accepted for crafted boards, although checkBetweenTicks() allows no more
    // than 14 to remain after a tick.
    return out.kind >= 1 && out.kind <= 18;
}

std::string cellText(const Cell& c) {
    // An empty cell that still has a sprite number or the falling flag prints as "?", so a
    // comparison with an expected "." fails instead of hiding the leftover.
    if (c.Kind == 0) return c.SprNo == 0 && !c.Falling ? "." : "?";
    return std::to_string(c.Kind) + (c.Falling ? "f" : "");
}

}  // namespace

void setBoard(Game& game, const Rows& rows, int firstRow) {
    game.clearBoard();
    // An empty list passes and simply leaves the board erased, which is what position(true, {})
    // relies on. The board is already cleared when bad rows are refused.
    if (firstRow < 0 || firstRow + static_cast<int>(rows.size()) > kRows) {
        ADD_FAILURE() << "rows " << firstRow << ".." << firstRow + rows.size() - 1
                      << " are off the board";
        return;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        std::istringstream in(rows[r]);
        std::string word;
        int j = 0;
        while (in >> word) {
            Token t;
            // The column count is tested first, so an eighth word is reported as a bad row and
            // never reaches placeTile(). Tiles placed before the bad word stay on the board.
            if (j >= kColumns || !parseToken(word, t)) {
                ADD_FAILURE() << "bad board row \"" << rows[r] << "\" at \"" << word << "\"";
                return;
            }
            const int i = firstRow + static_cast<int>(r);
            // An empty cell places nothing but still advances the column. A refused tile is
            // reported and the rest of the row is still read.
            if (t.kind != 0 && !game.placeTile(i, j, t.kind, t.falling))
                ADD_FAILURE() << "placeTile(" << i << ", " << j << ", " << t.kind << ") refused";
            ++j;
        }
        if (j != kColumns) ADD_FAILURE() << "board row \"" << rows[r] << "\" has " << j << " cells";
    }
}

std::string asAscii(const Board& board) {
    std::string out;
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            // Blanks and newlines go between items with none at the end, exactly as ascii() writes
            // them, because the tests compare the two strings for equality.
            if (j) out += ' ';
            out += cellText(board[i][j]);
        }
        if (i + 1 < kRows) out += '\n';
    }
    return out;
}

std::string ascii(const Rows& rows, int firstRow) {
    std::vector<std::string> all(kRows, ". . . . . . .");
    for (size_t r = 0; r < rows.size(); ++r) {
        // Normalise the spacing so the expectation may be written loosely.
        std::istringstream in(rows[r]);
        std::string word, norm;
        while (in >> word) norm += (norm.empty() ? "" : " ") + word;
        // at() throws if the rows run past the board, so a misplaced expectation cannot write out
        // of bounds. The words themselves are not checked; a typing mistake shows up as a mismatch
        // with the board.
        all.at(firstRow + r) = norm;
    }
    std::string out;
    for (int i = 0; i < kRows; ++i) out += all[i] + (i + 1 < kRows ? "\n" : "");
    return out;
}

std::string describeSprites(const Screen& screen) {
    std::ostringstream out;
    for (int k = 0; k < kSpriteCount; ++k) {
        const Sprite& s = screen.Spright[k];
        if (!s.visible) continue;
        out << "sprite " << k << " pic " << s.picture << " x " << s.left << " y " << s.top << " w "
            << s.width << " h " << s.height << (s.stretch ? " stretch" : "") << "\n";
    }
    return out.str();
}

// ---------------------------------------------------------------- invariants

std::string checkBetweenTicks(const Game& g) {
    std::ostringstream why;
    auto at = [](int i, int j) {
        return "cell (" + std::to_string(i) + ", " + std::to_string(j) + ")";
    };
    if (!g.windowLoaded()) return "the game window is not loaded";
    if (g.inTick()) return "a tick is still running";
    if (g.SaruPos < 0 || g.SaruPos > 5) return "SaruPos " + std::to_string(g.SaruPos);
    if (g.screen.SaruLeft != saruLeft(g.SaruPos)) return "SaruM is not over SaruPos";
    if (g.Phase != 0 && g.Phase != -1) return "Phase " + std::to_string(g.Phase);
    if (g.KeyFree != 0 && g.KeyFree != -1) return "KeyFree " + std::to_string(g.KeyFree);
    if (g.HitCount != 0 || g.HitPoints != 0) return "HitCount or HitPoints left over from a tick";
    if (g.Level < 1 || g.Level > 9) return "Level " + std::to_string(g.Level);
    if (g.Chance < 0 || g.Chance > 2) return "Chance " + std::to_string(g.Chance);
    // A spawn resets the wait to at most 15 and the same tick takes one off, giving 14. It can
    // reach 0 just before a plain tick, which lowers it to -1, and the step tick after that
    // spawns.
    if (g.SpawnWait < -1 || g.SpawnWait > 14) return "SpawnWait " + std::to_string(g.SpawnWait);
    if (g.Score < 0) return "negative Score";
    if (g.screen.BannerBitmap < 31 || g.screen.BannerBitmap > 33)
        return "banner bitmap " + std::to_string(g.screen.BannerBitmap);
    if (g.screen.ScoreText != std::to_string(g.Score)) return "score readout " + g.screen.ScoreText;
    if (g.screen.RankinText != std::to_string(g.rankInGap()))
        return "rank-in readout " + g.screen.RankinText;
    if (g.screen.LevelText != std::to_string(g.Level)) return "level readout " + g.screen.LevelText;
    if (g.screen.ChanceText != std::to_string(g.Chance))
        return "chance readout " + g.screen.ChanceText;
    if (g.screen.TimerInterval != levelInterval(g.Level)) return "timer interval off its level";
    if (g.screen.msgLbl[0].visible || g.screen.msgLbl[1].visible) return "a caption is still shown";
    // Neighbours are compared, which is enough to prove the whole list is in descending order;
    // equal scores are allowed.
    for (int k = 0; k + 1 < kRankCount; ++k)
        if (g.ranking[k].Score < g.ranking[k + 1].Score) return "ranking out of order";

    std::array<int, kSpriteCount> owners{};
    int occupied = 0;
    const Sprite* sprites = g.screen.Spright.data();
    for (int i = 0; i < kRows; ++i) {
        const Cell* row = g.board[i].data();
        for (int j = 0; j < kColumns; ++j) {
            const Cell& c = row[j];
            if (c.Kind == 0) {
                // Sprite 0 is a real sprite, so SprNo 0 alone does not mean an empty cell. Kind
                // decides, and the other two fields must be back at their cleared values.
                if (c.SprNo != 0 || c.Falling) return at(i, j) + " is empty but not cleared";
                continue;
            }
            ++occupied;
            if (c.Kind < 1 || c.Kind > 14)
                return at(i, j) + " holds kind " + std::to_string(c.Kind);
            if (isDrop(c.Kind) && !c.Falling) return at(i, j) + " holds a drop at rest";
            if (i == 0 && !c.Falling) return at(i, j) + " rests in row 0";
            // The bottom row has nothing beneath it. Elsewhere it is enough to look one cell down:
            // that cell must rest too and gets the same check, so the stack reaches the bottom
            // without gaps.
            if (!c.Falling && i < kRows - 1) {
                const Cell& below = g.board[i + 1].data()[j];
                if (below.Kind == 0 || below.Falling)
                    return at(i, j) + " rests on an empty or falling cell";
            }
            // This range check must come before the sprite number is used as an index into the
            // owner counts and the sprites.
            if (c.SprNo < 0 || c.SprNo >= kSpriteCount)
                return at(i, j) + " names sprite " + std::to_string(c.SprNo);
            // The old count is tested and then raised: the first cell to name a sprite sees 0 and
            // passes, a second one sees 1 and is reported.
            if (owners.data()[c.SprNo]++)
                return "sprite " + std::to_string(c.SprNo) + " has two cells";
            const Sprite& s = sprites[c.SprNo];
            // A nonzero Phase means the last tick was a plain one, which left falling tiles 240
            // units, half a cell, below their row. Resting tiles get no offset.
            const int32_t top = rowTop(i) + (c.Falling && g.Phase ? 240 : 0);
            if (!s.visible || s.picture != c.Kind - 1 || s.left != columnLeft(j) || s.top != top ||
                s.width != kCellSize || s.height != kCellSize || s.stretch) {
                why << at(i, j) << " kind " << c.Kind << (c.Falling ? " falling" : "")
                    << ": sprite " << c.SprNo << " visible " << s.visible << " pic " << s.picture
                    << " at " << s.left << "," << s.top << " " << s.width << "x" << s.height
                    << (s.stretch ? " stretched" : "") << ", expected pic " << c.Kind - 1 << " at "
                    << columnLeft(j) << "," << top << " 480x480";
                return why.str();
            }
        }
    }
    int shown = 0;
    // The loop over the cells proved that each tile has a sprite of its own; this one covers the
    // other direction, a sprite left visible after its tile has gone.
    for (int k = 0; k < kSpriteCount; ++k) {
        if (!sprites[k].visible) continue;
        ++shown;
        if (!owners.data()[k])
            return "sprite " + std::to_string(k) + " is shown but belongs to no cell";
    }
    if (shown != occupied || occupied > 70) return "shown sprites and occupied cells differ";
    // A spawn takes a hidden sprite, so at least one must remain; a negative index means there is
    // none.
    if (g.freeSprite() < 0) return "no free sprite";
    return "";
}

}  // namespace mirelo::test
