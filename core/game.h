// The game itself: board, shared variables, screen model and every rule, with no window toolkit.
// The rules layer: uses the C++ standard library only, never Qt, a clock or a global random
// source; time, randomness, sound and the windows reach it through Host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelo::core {

inline constexpr int kRows = 10;
inline constexpr int kColumns = 7;
inline constexpr int kSpriteCount = 71;
inline constexpr int kMasterCount = 19;
inline constexpr int kRankCount = 5;

// Tile kinds. For a colour e (blue 1, red 2, green 3, yellow 4) the drop is e, the half flask
// 2e + 5, the full flask 2e + 6 and the special e + 14.
enum Kind : int16_t {
    kEmpty = 0,
    kBlueDrop = 1,
    kRedDrop = 2,
    kGreenDrop = 3,
    kYellowDrop = 4,
    kEmptyFlask = 5,
    kSpoiledFlask = 6,
    kBlueBlast = 15,
    kRedBlast = 16,
    kGreenBlast = 17,
    kGoldCoin = 18,
};
// The highest tile kind; a cell holds 0 (empty) or 1..kLastKind.
inline constexpr int kLastKind = kGoldCoin;
inline constexpr int16_t halfFlask(int colour) { return static_cast<int16_t>(2 * colour + 5); }
inline constexpr int16_t fullFlask(int colour) { return static_cast<int16_t>(2 * colour + 6); }
inline constexpr int16_t specialOf(int colour) { return static_cast<int16_t>(colour + 14); }
inline constexpr bool isDrop(int kind) { return kind >= 1 && kind <= 4; }
inline constexpr bool isSolid(int kind) { return kind >= 5; }
inline constexpr bool isSpecial(int kind) { return kind >= 15; }
inline constexpr bool isFlask(int kind) { return kind >= 5 && kind <= 14; }
// The Master picture that shows a tile of `kind`.
inline constexpr int16_t pictureOf(int kind) { return static_cast<int16_t>(kind - 1); }
// Master index of the turned gold coin, shown just before a coin goes.
inline constexpr int16_t kTurnedCoinPicture = 18;

// Bitmap resources of the side panel: the portrait in Img(0), and the banner frames in Img(1),
// which the step ticks cycle through.
inline constexpr int16_t kPortraitBitmap = 30;
inline constexpr int16_t kFirstBannerBitmap = 31;
inline constexpr int kBannerFrames = 3;

// Sound numbers handed to WavePlay.
enum Sound : int16_t {
    kSoundFill = 0,
    kSoundSpoil = 1,
    kSoundLand = 2,
    kSoundBlast = 3,
    kSoundCoin = 4,
    kSoundSwap = 5,
};
inline constexpr int kSoundCount = 6;

// Windows virtual-key codes that the game acts on.
enum KeyCode : int16_t {
    kKeyLeft = 37,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyPad4 = 100,
    kKeyPad5 = 101,
    kKeyPad6 = 102,
};

struct Cell {
    int16_t SprNo = 0;
    int16_t Kind = 0;
    bool Falling = false;
};

using Board = std::array<std::array<Cell, kColumns>, kRows>;

struct RankRec {
    std::string Name;  // the bytes as the ranking file holds them (CP932 in the game)
    int32_t Score = 0;
    int16_t Level = 0;
};
using Ranking = std::array<RankRec, kRankCount>;

// Geometry of the board in twips.
inline constexpr int32_t kCellSize = 480;
inline constexpr int32_t columnLeft(int c) { return 240 + 720 * c; }
inline constexpr int32_t rowTop(int r) { return 840 + 480 * r; }
inline constexpr int32_t saruLeft(int p) { return 360 + 720 * p; }
inline constexpr int32_t spoutLeft(int c) { return 360 + 720 * c; }

// A rectangle in twips.
struct TwipRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    int32_t right() const { return left + width; }
    int32_t bottom() const { return top + height; }
    bool operator==(const TwipRect&) const = default;
};

// One tile image of the pool Spright(0..70).
struct Sprite {
    int16_t picture = -1;  // index into Master(0..18); -1 while it has none
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = kCellSize;
    int32_t height = kCellSize;
    bool visible = false;
    bool stretch = false;
    TwipRect rect() const { return {left, top, width, height}; }
    bool operator==(const Sprite&) const = default;
};

struct MessageLabel {
    std::string text = "You lose";
    int32_t left = 0;
    int32_t top = 0;
    bool visible = false;
    bool operator==(const MessageLabel&) const = default;
};

// What the game window shows of the game. The windows draw from this and nothing else; the rules
// move, re-picture, show and hide it alongside the board.
struct Screen {
    std::array<Sprite, kSpriteCount> Spright{};
    int32_t SaruLeft = saruLeft(0);
    int16_t SaruPicture = 0;     // which of Saru(0), Saru(1) SaruM shows
    int32_t SpoutLeft = 360;     // Waku(15)
    int16_t PortraitBitmap = 0;  // Img(0): bitmap resource number, 0 for none
    int16_t BannerBitmap = 0;    // Img(1): bitmap resource number, 0 for none
    std::string ScoreText = "1234567890";
    std::string RankinText = "1234567890";
    std::string LevelText = "1";
    std::string ChanceText = "3";
    std::array<MessageLabel, 2> msgLbl{};  // msgLbl(0) the yellow caption, msgLbl(1) its shadow
    bool TimerEnabled = false;
    int32_t TimerInterval = 0;
    bool SoundOn = true;  // the check mark of the sound menu item
};

// The outside world as the game sees it. The game window implements it; tests and mirelo-sim
// implement it with scripted randomness and a trace.
class Host {
public:
    virtual ~Host() = default;

    // A uniform number in [0, 1).
    virtual double random() = 0;
    // WavePlay passed its switch and range checks: play sound w (0..5) now, without waiting.
    virtual void playSound(int w) = 0;
    // The game ended: close the game window (from inside its own tick).
    virtual void unloadGameWindow() = 0;
    // RankIn has put the new score into entry `row`: open the name entry on that row and return;
    // the entry stores the name when it closes (nothing of the game depends on it).
    virtual void openNameEntry(int row) = 0;
    // A spawn or a placed tile found every sprite in use. The tile is not placed.
    virtual void noFreeSprite() {}
    // Timer1's enabled flag or interval changed.
    virtual void timerChanged() {}

    // Trace of what the game did, for mirelo-sim and tests. The window ignores them.
    virtual void traceTick(int64_t /*k*/) {}
    virtual void traceScore(int /*plus*/, int32_t /*total*/, int32_t /*gap*/) {}
    virtual void traceLevel(const std::string& /*text*/) {}
    virtual void traceChance(const std::string& /*text*/) {}
    virtual void traceSpawn(int /*column*/, int /*kind*/, int /*sprite*/) {}
    virtual void traceMsg(const std::string& /*text*/) {}
};

// Splitmix64, the game's random source: seeded from the clock by the game and from the scenario
// by mirelo-sim.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed = 1) : state_(seed) {}
    void seed(uint64_t s) { state_ = s; }
    uint64_t nextBits();
    double next();  // [0, 1)
private:
    uint64_t state_;
};

// Rounds to the nearest integer, halves to the even neighbour.
double roundHalfEven(double x);
// The tick interval of a level: the integer part of 300 / sqrt(level).
int32_t levelInterval(int level);

// Places a new score in a ranking as RankIn does: above every entry whose score it equals,
// the entries below shifted down one place, the old entry 4 lost; the name stays the previous
// occupant's. Returns the entry, or -1 (changing nothing) when the score is below entry 4's.
int placeInRanking(Ranking& ranking, int32_t score, int16_t level);

// One program-wide game: the board, the shared variables, the ranking and the screen model of the
// game window, with the game window's operations.
//
// A tick runs up to its first pause (`Wait`) and returns paused; resume() goes on from there to
// the next pause or the tick's end. Nothing in the game blocks: the host says when a pause is
// over. One tick at a time: a Timer1_Timer while a tick is paused does nothing, and a start over,
// a level change or a close asked for during a tick is carried out as soon as the tick has ended.
class Game {
public:
    // ---- program-wide state ----
    Board board{};
    int16_t Phase = 0;  // truth value, -1 or 0
    int16_t SpawnWait = 0;
    int16_t Level = 0;
    int32_t Score = 0;
    int16_t Chance = 0;
    int16_t KeyFree = 0;  // truth value
    int16_t SaruPos = 0;
    int16_t SaruPose = 0;
    int16_t HitCount = 0;
    int16_t HitPoints = 0;
    int16_t AnimFrame = 0;
    Ranking ranking{};

    // The game window's screen model; meaningful while the window is loaded.
    Screen screen{};

    // ---- game window lifecycle ----
    // Loads a fresh game window for `host`: every element in its design state, the banner and
    // portrait pictures, Syokika and the chances shown. The timer stays disabled (the start
    // button enables it). A window still loaded is dropped first.
    void loadWindow(Host& host);
    // Drops the game window: nothing of the game runs until the next loadWindow. The game calls
    // this itself right after host.unloadGameWindow(); hosts may call it too (it is idempotent).
    void unloadWindow();
    bool windowLoaded() const { return host_ != nullptr; }
    // From a tick's start to its end, its pauses included.
    bool inTick() const { return tick_.step != TickStep::None; }
    // A tick is stopped at a pause: resume() goes on with it.
    bool paused() const { return tick_.step > TickStep::Running; }
    int64_t ticksRun() const { return ticksRun_; }
    // The pauses begun since the window was loaded (`during N` names the N-th).
    int64_t pausesBegun() const { return pausesBegun_; }

    // ---- events from the window ----
    // Starts a tick (unless the window is gone, the timer off or a tick already under way) and
    // runs it to its first pause or its end.
    void Timer1_Timer();
    // Ends the pause the tick is stopped at (KeyFree true, as at the end of every Wait) and runs
    // on to the next pause or the tick's end, where what was asked for during it is carried out.
    // Does nothing unless paused.
    void resume();
    void Form_KeyDown(int16_t keyCode, int16_t shift = 0);
    void Form_KeyUp(int16_t keyCode = 0, int16_t shift = 0);

    // ---- menu commands (deferred to the end of a running tick) ----
    // Start over: Syokika, then the chances shown.
    void startOver();
    // A level choice answered with OK: Syokika, the level and its interval, the readouts, the
    // timer on. Levels outside 1..9 are refused.
    void chooseLevel(int level);
    // The user closes the game window. Outside a tick the game calls host.unloadGameWindow() and
    // drops the window at once, and returns true (let the close go on). Inside a tick it returns
    // false (refuse the close for now) and does the same as soon as the tick has ended.
    bool requestClose();
    void setTimerEnabled(bool enabled);
    void setTimerInterval(int32_t ms);
    bool timerEnabled() const { return screen.TimerEnabled; }

    // ---- the game window's operations ----
    void SaruMove();
    void Revolve(int i, int Uky);
    void Eraser(int i, int j);
    void Kawaru(int i, int j, int s);
    void Bomb(int i, int j, int p, bool s, int32_t t, int32_t h, int32_t l, int32_t w);
    void Bomb2(int i, int j);
    void ScorePlus(int16_t Plus);
    void Syokika();
    // Shows caption m at (l, t) with its shadow beside it (the first half of Msg: the tick's
    // pauses keep it up).
    void showCaption(const std::string& m, int32_t l, int32_t t);
    void WavePlay(int w);
    // Places a new score in the ranking: the entry it goes to, after the shift of the entries
    // below. Requires Score >= ranking[4].Score; returns -1 (and changes nothing) otherwise.
    int RankInPlace();
    // RankIn: RankInPlace, then the name entry on the chosen row through the host.
    void RankIn();
    // The game is lost and only its last caption stands between it and the name entry (the
    // "Game Over" caption, or "You lose" on the last chance).
    bool lostInCaption() const;
    // The program ends now, inside such a caption: the score goes into the ranking as the
    // tick's end would put it, without a name entry, and the window is dropped. Returns the
    // entry it went to, or -1 (the score does not qualify, or the game is not at that point).
    int RankInAtProgramEnd();
    // Shows Chance in both chance readouts.
    void showChance();
    // The points still missing to the next ranking entry above the score.
    int32_t rankInGap() const;

    // ---- setting up positions (tests, mirelo-sim) ----
    // Puts a tile into an empty cell on the lowest-numbered hidden sprite, as a spawn would place
    // it (shifted half a row down when falling and Phase is true). Returns false, changing
    // nothing, when the cell is off the board or occupied, the kind is not 1..kLastKind, or no sprite is
    // free (the host hears noFreeSprite).
    bool placeTile(int i, int j, int kind, bool falling);
    // Erases every occupied cell, as Syokika does.
    void clearBoard();
    // The lowest-numbered hidden sprite, or -1.
    int freeSprite() const;

private:
    enum class Request { StartOver, Level, Close };
    struct Pending {
        Request what;
        int level;
    };
    // Where a tick stands. The steps after Running are its pauses: what the tick does next when
    // resume() ends the pause.
    enum class TickStep : int8_t {
        None,         // no tick
        Running,      // between its start (or a resume) and its next pause or end
        Special,      // stage 3: before the special at (row, column), of `kind`, goes off
        CoinTurned,   // stage 3: the gold coin at (row, column) has turned, before it goes
        LoseCaption,  // GameOver: "You lose" is up
        OverCaption,  // GameOver: "Game Over" is up
    };
    struct TickState {
        TickStep step = TickStep::None;
        int8_t row = 0;
        int8_t column = 0;
        int16_t kind = 0;
        int32_t captionPauses = 0;  // the caption's pauses still to begin
    };

    void doStartOver();
    void doChooseLevel(int level);
    void runPending();
    // The steps of a tick. Each one either pauses (and returns) or goes on to the next one, up to
    // endTick; the callers return at once after it.
    template <class Step>
    void runTickSteps(Step&& step);
    void beginTick();
    // The end of the pause the tick is stopped at, and what comes after it.
    void goOn();
    // A pause begins at `at`: swaps are off until it ends, and the tick returns to its caller.
    void Wait(TickStep at);
    void fireFrom(int cell);
    void fire();
    void finishTick();
    void endTick();
    void GameOver();
    void Msg(TickStep at, const std::string& m, int32_t l, int32_t t, int16_t j);
    void captionPause(TickStep at);
    void afterCaption(TickStep at);
    void endGameOver();
    bool stageFallAndReact();  // false when the round ended
    bool stageLight();         // true when a special was lit
    void stageSpawn();
    void stageClock();
    double draw();  // the host's random number, held to [0, 1)
    void swapStacks();
    void showLevel();
    void setSpriteRect(Sprite& sprite, int32_t left, int32_t top, int32_t width, int32_t height);
    // Puts a tile of `kind` on sprite k at cell (i, j), `drop` twips below the row's top: the
    // cell, and the sprite's picture, place and visibility. Its size and stretch stay as they were.
    Sprite& putTile(int k, int i, int j, int16_t kind, bool falling, int32_t drop = 0);
    // The sprite a cell names; a SprNo outside the pool (written by a host) names a sprite that
    // nobody draws.
    Sprite& spriteOf(int i, int j) {
        const int k = board[i][j].SprNo;
        return k >= 0 && k < kSpriteCount ? screen.Spright[k] : offPool_;
    }

    Host* host_ = nullptr;
    TickState tick_{};
    int64_t ticksRun_ = 0;
    int64_t pausesBegun_ = 0;
    std::vector<Pending> pending_;
    Sprite offPool_{};
};

inline constexpr bool onBoard(int i, int j) {
    return i >= 0 && i < kRows && j >= 0 && j < kColumns;
}

}  // namespace mirelo::core
