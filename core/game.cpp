// The rules of the game: the tick, the keys, clearing, scoring, the start and the end of a game.
#include "core/game.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mirelo::core {

namespace {

// Game counters are 16-bit and the score 32-bit; they wrap as two's complement.
int16_t wrap16(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}
int32_t wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
int16_t truth(bool b) { return b ? -1 : 0; }
// Bounds for sprite edges and sizes set from outside, far beyond the board and small enough that
// left + width never overflows.
constexpr int32_t kTwipsLimit = 1 << 24;
int32_t clampTwips(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kTwipsLimit, kTwipsLimit));
}
int32_t clampSize(int32_t v) { return std::clamp<int32_t>(v, 0, kTwipsLimit); }

// How far a falling tile's image moves in one tick, and a swapped one sideways (a column).
constexpr int32_t kFallStep = 240;
constexpr int32_t kSwapShift = 720;
// A lit blast's sprite is stretched over the cells it hits: three columns wide, a blue blast two
// rows high from the row above; when it fires it goes back to one cell's size.
constexpr int32_t kBlastWidth = 2000;
constexpr int32_t kBlueBlastHeight = 960;
// The caption's shadow stands this far right of it.
constexpr int32_t kCaptionShadowShift = 50;
// A tile slid out by GameOver goes once its top reaches row 9's.
constexpr int32_t kSlideOutTop = 5160;
constexpr int kSlidePasses = 19;

}  // namespace

uint64_t SplitMix64::nextBits() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SplitMix64::next() { return static_cast<double>(nextBits() >> 11) * 0x1.0p-53; }

double roundHalfEven(double x) {
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5) return f + 1.0;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

namespace {
// Round half to even of the exact value a * r + b (a and b whole numbers): a * r is carried as
// hi + lo, so a product that lands next to a half is not pushed onto it by the multiplication.
double roundProductHalfEven(double a, double r, double b) {
    const double hi = a * r;
    const double lo = std::fma(a, r, -hi);
    const double f = std::floor(hi);
    const double d = hi - f;
    if (d == 0.0) return f + b;
    const double c = d - 0.5;
    if (c > 0.0 || (c == 0.0 && lo > 0.0)) return f + b + 1.0;
    if (c < 0.0 || lo < 0.0) return f + b;
    return roundHalfEven(f + b + 0.5);
}
}  // namespace

int32_t levelInterval(int level) {
    if (level <= 0) return 0;
    return static_cast<int32_t>(300.0 / std::sqrt(static_cast<double>(level)));
}

// ---------------------------------------------------------------- window lifecycle

void Game::loadWindow(Host& host) {
    unloadWindow();
    host_ = &host;
    screen = Screen{};
    tick_ = {};
    ticksRun_ = 0;
    pausesBegun_ = 0;
    pending_.clear();

    screen.PortraitBitmap = kPortraitBitmap;
    screen.BannerBitmap = kFirstBannerBitmap;
    Syokika();
    showChance();
    host.timerChanged();
}

void Game::unloadWindow() {
    if (!host_) return;
    screen.TimerEnabled = false;
    host_ = nullptr;
    pending_.clear();
    // A tick stopped at a pause goes on to its end without the window, which it no longer tells
    // anything: it stops where a pause finds the window gone.
    if (paused()) resume();
}

void Game::setTimerEnabled(bool enabled) {
    if (!host_) return;
    screen.TimerEnabled = enabled;
    host_->timerChanged();
}

void Game::setTimerInterval(int32_t ms) {
    if (!host_) return;
    screen.TimerInterval = ms;
    host_->timerChanged();
}

// ---------------------------------------------------------------- menu commands

void Game::startOver() {
    if (!host_) return;
    if (inTick()) {
        pending_.push_back({Request::StartOver, 0});
        return;
    }
    doStartOver();
}

void Game::doStartOver() {
    Syokika();
    showChance();
}

void Game::chooseLevel(int level) {
    if (!host_ || level < 1 || level > 9) return;
    if (inTick()) {
        pending_.push_back({Request::Level, level});
        return;
    }
    doChooseLevel(level);
}

void Game::doChooseLevel(int level) {
    Syokika();
    Level = static_cast<int16_t>(level);
    setTimerInterval(levelInterval(level));
    showLevel();
    showChance();
    setTimerEnabled(true);
}

bool Game::requestClose() {
    if (!host_) return true;
    if (inTick()) {
        pending_.push_back({Request::Close, 0});
        return false;
    }
    Host& host = *host_;
    host.unloadGameWindow();
    unloadWindow();
    return true;
}

void Game::runPending() {
    while (host_ && !pending_.empty() && !inTick()) {
        const Pending next = pending_.front();
        pending_.erase(pending_.begin());
        switch (next.what) {
            case Request::StartOver:
                doStartOver();
                break;
            case Request::Level:
                doChooseLevel(next.level);
                break;
            case Request::Close:
                requestClose();
                break;
        }
    }
}

// ---------------------------------------------------------------- the tick

void Game::Timer1_Timer() {
    // One tick at a time: none begins while another is paused.
    if (!host_ || !screen.TimerEnabled || inTick()) return;
    tick_ = {TickStep::Running};
    ++ticksRun_;
    host_->traceTick(ticksRun_);
    runTickSteps([this] { beginTick(); });
}

void Game::resume() {
    if (!paused()) return;
    runTickSteps([this] { goOn(); });
}

template <class Step>
void Game::runTickSteps(Step&& step) {
    try {
        step();
    } catch (...) {
        // A host that throws out of a tick (mirelo-sim ends a run so) leaves no tick behind.
        tick_ = {};
        throw;
    }
}

void Game::beginTick() {
    // A round lost in stage 1 goes on in GameOver, which ends the tick.
    if (!stageFallAndReact()) return;
    // Only stage 2 finds the specials and nothing in stage 3 makes new ones.
    if (stageLight())
        fireFrom(0);
    else
        finishTick();
}

void Game::Wait(TickStep at) {
    KeyFree = 0;
    ++pausesBegun_;
    tick_.step = at;
}

void Game::goOn() {
    // The end of the Wait.
    KeyFree = -1;
    const TickStep at = tick_.step;
    tick_.step = TickStep::Running;
    switch (at) {
        case TickStep::Special:
            // The window may have been dropped inside the pause (the program ending): then the
            // tick stops there.
            if (!host_) return endTick();
            return fire();
        case TickStep::CoinTurned:
            Eraser(tick_.row, tick_.column);
            if (!host_) return endTick();
            return fireFrom(tick_.row * kColumns + tick_.column + 1);
        case TickStep::LoseCaption:
        case TickStep::OverCaption:
            return captionPause(at);
        case TickStep::None:
        case TickStep::Running:
            return;
    }
}

// Stage 3 from `cell` (row * kColumns + column) on: each special's picture stays up until its own
// turn comes, after a pause.
void Game::fireFrom(int cell) {
    for (; cell < kRows * kColumns; ++cell) {
        const int i = cell / kColumns, j = cell % kColumns;
        const int k = board[i][j].Kind;
        if (!isSpecial(k)) continue;
        tick_.row = static_cast<int8_t>(i);
        tick_.column = static_cast<int8_t>(j);
        tick_.kind = static_cast<int16_t>(k);
        return Wait(TickStep::Special);
    }
    finishTick();
}

// The special whose pause has ended goes off (of the kind it had when its pause began).
void Game::fire() {
    const int i = tick_.row, j = tick_.column;
    switch (tick_.kind) {
        case kBlueBlast:
            Bomb(i, j, pictureOf(kBlueBlast), false, kCellSize, kCellSize, kSwapShift, kCellSize);
            if (i > 0) {
                Bomb2(i - 1, j);
                if (j > 0) Bomb2(i - 1, j - 1);
                if (j < kColumns - 1) Bomb2(i - 1, j + 1);
            }
            Eraser(i, j);
            break;
        case kRedBlast: {
            const int32_t h = static_cast<int32_t>(roundHalfEven(spriteOf(i, j).height));
            Bomb(i, j, pictureOf(kRedBlast), false, 0, h, kSwapShift, kCellSize);
            if (j > 0) Bomb2(i, j - 1);
            if (j < kColumns - 1) Bomb2(i, j + 1);
            Eraser(i, j);
            break;
        }
        case kGreenBlast: {
            Cell& cell = board[i][j];
            cell.Kind = kYellowDrop;
            cell.Falling = true;
            spriteOf(i, j).picture = pictureOf(kYellowDrop);
            break;
        }
        default:  // the gold coin turns, then goes after a second pause
            spriteOf(i, j).picture = kTurnedCoinPicture;
            return Wait(TickStep::CoinTurned);
    }
    fireFrom(i * kColumns + j + 1);
}

void Game::finishTick() {
    if (!host_) return endTick();
    // Every special of the tick multiplies the tick's points.
    ScorePlus(wrap16(static_cast<int32_t>(HitCount) * HitPoints));
    HitPoints = 0;
    HitCount = 0;
    if (Phase && SpawnWait <= 0) stageSpawn();
    stageClock();
    endTick();
}

void Game::endTick() {
    tick_ = {};
    runPending();
}

bool Game::stageFallAndReact() {
    auto settledSolid = [this](int i, int j) {
        const Cell& c = board[i][j];
        return isSolid(c.Kind) && !c.Falling;
    };
    // Bottom-up, so the cell below is always handled before the cell above it.
    for (int i = kRows - 1; i >= 0; --i) {
        for (int j = kColumns - 1; j >= 0; --j) {
            Cell& cell = board[i][j];
            if (!cell.Falling) continue;
            const int t = cell.Kind;
            if (isDrop(t)) {
                if (i == kRows - 1) {
                    WavePlay(kSoundFill);
                    Eraser(i, j);
                } else {
                    Cell& below = board[i + 1][j];
                    const int u = below.Kind;
                    if (isSolid(u) && !below.Falling && Phase) {
                        if (u == kEmptyFlask) {
                            WavePlay(kSoundFill);
                            Kawaru(i, j, halfFlask(t));
                            ScorePlus(10);
                        } else if (u == halfFlask(t)) {
                            WavePlay(kSoundFill);
                            Kawaru(i, j, fullFlask(t));
                            ScorePlus(10);
                        } else if (u == fullFlask(t)) {
                            // The special keeps the full flask's picture until it is lit.
                            Eraser(i, j);
                            below.Kind = specialOf(t);
                        } else {
                            WavePlay(kSoundSpoil);
                            Kawaru(i, j, kSpoiledFlask);
                        }
                    }
                }
            } else if (isSolid(t)) {
                if (i == 0 && settledSolid(1, j)) {
                    GameOver();
                    return false;
                } else if (i == kRows - 1) {
                    cell.Falling = false;
                    WavePlay(kSoundLand);
                } else if (settledSolid(i + 1, j)) {
                    WavePlay(kSoundLand);
                    cell.Falling = false;
                }
            }
            if (cell.Falling) {
                Sprite& sprite = spriteOf(i, j);
                setSpriteRect(sprite, sprite.left, sprite.top + kFallStep, sprite.width,
                              sprite.height);
                if (Phase && i < kRows - 1) {
                    board[i + 1][j] = {cell.SprNo, cell.Kind, true};
                    cell = Cell{};
                }
            }
        }
    }
    return true;
}

bool Game::stageLight() {
    bool lit = false;
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            const int k = board[i][j].Kind;
            if (!isSpecial(k)) continue;
            lit = true;
            HitCount = wrap16(HitCount + 1);
            Sprite& sprite = spriteOf(i, j);
            switch (k) {
                case kBlueBlast:
                    // Over the cell, its neighbours and the three cells above them.
                    WavePlay(kSoundBlast);
                    Bomb(i, j, pictureOf(kBlueBlast), true, -kCellSize, kBlueBlastHeight,
                         -kSwapShift, kBlastWidth);
                    HitPoints = wrap16(HitPoints + 100);
                    break;
                case kRedBlast: {
                    // Across the cell's row, three columns wide.
                    WavePlay(kSoundBlast);
                    const int32_t h = static_cast<int32_t>(roundHalfEven(sprite.height));
                    Bomb(i, j, pictureOf(kRedBlast), true, 0, h, -kSwapShift, kBlastWidth);
                    HitPoints = wrap16(HitPoints + 100);
                    break;
                }
                case kGreenBlast:
                    WavePlay(kSoundBlast);
                    sprite.picture = pictureOf(kGreenBlast);
                    HitPoints = wrap16(HitPoints + 100);
                    break;
                default:  // the gold coin
                    WavePlay(kSoundCoin);
                    sprite.picture = pictureOf(kGoldCoin);
                    HitPoints = wrap16(HitPoints + 500);
                    break;
            }
        }
    }
    return lit;
}

void Game::stageSpawn() {
    SpawnWait = wrap16(static_cast<int64_t>(roundHalfEven(15.0 - Level / 8.0)));
    const int k = freeSprite();
    if (k < 0) {
        host_->noFreeSprite();
        return;
    }
    // Columns 1..5 come with 1/6 each, the edge columns with 1/12.
    const int j = static_cast<int>(roundProductHalfEven(6.0, draw(), 0.0));
    int16_t kind;
    if (draw() < 0.38) {
        kind = kEmptyFlask;
    } else if (draw() < 0.7) {
        kind = static_cast<int16_t>(roundProductHalfEven(2.0, draw(), 1.0));
    } else if (draw() < 0.1) {
        kind = kSpoiledFlask;
    } else {
        // The integer part of 4r + 1, taken before the addition can round 4 - ulp up to 5.
        kind = static_cast<int16_t>(std::floor(4.0 * draw()) + 1.0);
    }
    putTile(k, 0, j, kind, true);
    screen.SpoutLeft = spoutLeft(j);
    host_->traceSpawn(j, kind, k);
}

double Game::draw() {
    const double r = host_->random();
    // A host whose number falls outside [0, 1) must not put a tile off the board.
    if (!(r >= 0.0)) return 0.0;
    if (r >= 1.0) return std::nextafter(1.0, 0.0);
    return r;
}

void Game::stageClock() {
    SpawnWait = wrap16(SpawnWait - 1);
    Phase = truth(!Phase);
    if (Phase) {
        if (AnimFrame >= kBannerFrames) AnimFrame = 0;
        screen.BannerBitmap = wrap16(kFirstBannerBitmap + AnimFrame);
        AnimFrame = wrap16(AnimFrame + 1);
    }
}

// ---------------------------------------------------------------- keys

void Game::Form_KeyDown(int16_t keyCode, int16_t /*shift*/) {
    if (!host_ || !screen.TimerEnabled) return;
    switch (keyCode) {
        case kKeyLeft:
        case kKeyPad4:
            SaruPos = wrap16(SaruPos - 1);
            SaruMove();
            break;
        case kKeyRight:
        case kKeyPad6:
            SaruPos = wrap16(SaruPos + 1);
            SaruMove();
            break;
        case kKeyDown:
        case kKeyPad5:
            if (KeyFree) swapStacks();
            break;
        default:
            break;
    }
    KeyFree = 0;
}

void Game::Form_KeyUp(int16_t /*keyCode*/, int16_t /*shift*/) {
    if (!host_) return;
    // Inside a pause a release does not arm a swap: the pause ends with KeyFree true anyway.
    KeyFree = truth(!paused());
}

void Game::swapStacks() {
    WavePlay(kSoundSwap);
    // SaruMove keeps SaruPos in 0..5; a host that wrote it directly swaps nothing.
    auto resting = [this](int i, int j) {
        if (!onBoard(i, j)) return false;
        const Cell& c = board[i][j];
        return c.Kind != 0 && !c.Falling;
    };
    const int p = SaruPos;
    int k = kRows - 1;
    for (;;) {
        if (!resting(k, p) && !resting(k, p + 1)) break;
        Revolve(k, p);
        --k;
        if (k == 0) break;
    }
    // Between a plain and a step tick the falling tiles are drawn just on top of the stacks:
    // they travel with them.
    if (Phase) Revolve(k, p);
    SaruPose = SaruPose == 0 ? 1 : 0;
    screen.SaruPicture = SaruPose;
}

void Game::SaruMove() {
    if (SaruPos < 0)
        SaruPos = 0;
    else if (SaruPos > 5)
        SaruPos = 5;
    screen.SaruLeft = saruLeft(SaruPos);
}

void Game::Revolve(int i, int Uky) {
    if (!onBoard(i, Uky) || !onBoard(i, Uky + 1)) return;
    Cell& left = board[i][Uky];
    Cell& right = board[i][Uky + 1];
    // An empty cell's SprNo names sprite 0, which may belong to another tile: leave it alone.
    if (left.Kind != 0) {
        Sprite& s = spriteOf(i, Uky);
        setSpriteRect(s, s.left + kSwapShift, s.top, s.width, s.height);
    }
    if (right.Kind != 0) {
        Sprite& s = spriteOf(i, Uky + 1);
        setSpriteRect(s, s.left - kSwapShift, s.top, s.width, s.height);
    }
    std::swap(left, right);
}

// ---------------------------------------------------------------- clearing

void Game::Eraser(int i, int j) {
    if (!onBoard(i, j)) return;
    Cell& cell = board[i][j];
    spriteOf(i, j).visible = false;
    cell = Cell{};
}

void Game::Kawaru(int i, int j, int s) {
    if (!onBoard(i, j) || i >= kRows - 1) return;
    Eraser(i, j);
    Cell& below = board[i + 1][j];
    below.Kind = wrap16(s);
    spriteOf(i + 1, j).picture = wrap16(static_cast<int64_t>(s) - 1);
}

void Game::Bomb(int i, int j, int p, bool s, int32_t t, int32_t h, int32_t l, int32_t w) {
    if (!onBoard(i, j)) return;
    Sprite& sprite = spriteOf(i, j);
    sprite.picture = wrap16(p);
    sprite.stretch = s;
    // The game's own calls stay near the board; a host's wild offsets and sizes are held to a
    // range in which no edge can overflow.
    setSpriteRect(sprite, clampTwips(static_cast<int64_t>(sprite.left) + l),
                  clampTwips(static_cast<int64_t>(sprite.top) + t), clampSize(w), clampSize(h));
}

void Game::Bomb2(int i, int j) {
    if (!onBoard(i, j)) return;
    Cell& cell = board[i][j];
    const int k = cell.Kind;
    if (!isFlask(k)) return;
    int r;
    if (k == kEmptyFlask || k == kSpoiledFlask) {
        Eraser(i, j);
        r = i - 1;
    } else {
        // A half or full flask turns back into the drop of its colour.
        const int e = (k - 5) / 2;
        cell.Kind = static_cast<int16_t>(e);
        HitPoints = wrap16(HitPoints + 50);
        spriteOf(i, j).picture = pictureOf(e);
        r = i;
    }
    // Whatever rested on it starts to fall.
    while (r >= 0 && board[r][j].Kind != 0 && !board[r][j].Falling) {
        board[r][j].Falling = true;
        --r;
    }
}

void Game::clearBoard() {
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j)
            if (board[i][j].Kind != 0) Eraser(i, j);
}

int Game::freeSprite() const {
    for (int k = 0; k < kSpriteCount; ++k)
        if (!screen.Spright[k].visible) return k;
    return -1;
}

bool Game::placeTile(int i, int j, int kind, bool falling) {
    if (!host_ || !onBoard(i, j) || board[i][j].Kind != 0 || kind < 1 || kind > kLastKind)
        return false;
    const int k = freeSprite();
    if (k < 0) {
        host_->noFreeSprite();
        return false;
    }
    Sprite& sprite =
        putTile(k, i, j, static_cast<int16_t>(kind), falling, falling && Phase ? kFallStep : 0);
    // A hidden sprite may still carry a lit blast's stretch and size.
    sprite.stretch = false;
    sprite.width = kCellSize;
    sprite.height = kCellSize;
    return true;
}

// ---------------------------------------------------------------- score, start and end

int32_t Game::rankInGap() const {
    int32_t gap = 0;
    for (const RankRec& entry : ranking)
        if (entry.Score > Score) gap = wrap32(static_cast<int64_t>(entry.Score) - Score);
    if (!(ranking[0].Score > Score)) gap = 0;
    return gap;
}

void Game::ScorePlus(int16_t Plus) {
    Score = wrap32(static_cast<int64_t>(Score) + Plus);
    screen.ScoreText = std::to_string(Score);
    const int32_t gap = rankInGap();
    screen.RankinText = std::to_string(gap);
    if (host_) host_->traceScore(Plus, Score, gap);
}

void Game::showLevel() {
    screen.LevelText = std::to_string(Level);
    if (host_) host_->traceLevel(screen.LevelText);
}

void Game::showChance() {
    screen.ChanceText = std::to_string(Chance);
    if (host_) host_->traceChance(screen.ChanceText);
}

void Game::Syokika() {
    Chance = 2;
    Score = 0;
    ScorePlus(0);
    Level = 1;
    SpawnWait = 10;
    SaruPos = 0;
    Phase = 0;
    setTimerInterval(levelInterval(1));
    showLevel();
    SaruMove();
    clearBoard();
    // Seven empty flasks, one a column, on sprites 0 to 6.
    for (int c = 0; c < kColumns; ++c) {
        putTile(c, 0, c, kEmptyFlask, true);
        screen.SpoutLeft = spoutLeft(c);
    }
}

void Game::showCaption(const std::string& m, int32_t l, int32_t t) {
    screen.msgLbl[0] = {m, l, t, true};
    screen.msgLbl[1] = {m, wrap32(static_cast<int64_t>(l) + kCaptionShadowShift), t, true};
    if (host_) host_->traceMsg(m);
}

// Caption m stays up for j + 1 pauses, then GameOver goes on from `at`.
void Game::Msg(TickStep at, const std::string& m, int32_t l, int32_t t, int16_t j) {
    if (!host_) return afterCaption(at);
    showCaption(m, l, t);
    tick_.captionPauses = j + 1;
    captionPause(at);
}

void Game::captionPause(TickStep at) {
    if (tick_.captionPauses > 0 && host_) {
        --tick_.captionPauses;
        return Wait(at);
    }
    screen.msgLbl[0].visible = false;
    screen.msgLbl[1].visible = false;
    afterCaption(at);
}

// GameOver inside a tick: its first stage found a solid tile in row 0 on a resting one.
void Game::GameOver() {
    // Slide every tile down out of the board; a tile goes once it reaches row 9's top.
    for (int pass = 0; pass < kSlidePasses; ++pass) {
        for (int i = 0; i < kRows; ++i) {
            for (int j = 0; j < kColumns; ++j) {
                if (board[i][j].Kind == 0) continue;
                Sprite& sprite = spriteOf(i, j);
                setSpriteRect(sprite, sprite.left, sprite.top + kFallStep, sprite.width,
                              sprite.height);
                if (sprite.top >= kSlideOutTop) Eraser(i, j);
            }
        }
    }
    Msg(TickStep::LoseCaption, "You lose", 1560, 3000, 8);
}

void Game::afterCaption(TickStep at) {
    if (at == TickStep::LoseCaption) {
        Chance = wrap16(Chance - 1);
        showChance();
        if (Chance < 0) return Msg(TickStep::OverCaption, "Game Over", 1360, 3000, 8);
    }
    endGameOver();
}

void Game::endGameOver() {
    // The window may have been dropped during a caption (the program ending).
    if (Chance < 0 && host_) {
        Host& host = *host_;
        host.unloadGameWindow();
        unloadWindow();
        if (Score >= ranking[kRankCount - 1].Score) {
            const int row = RankInPlace();
            if (row >= 0) host.openNameEntry(row);
        }
    }
    Phase = 0;
    endTick();
}

void Game::WavePlay(int w) {
    if (!host_ || !screen.SoundOn) return;
    if (w >= 0 && w < kSoundCount) host_->playSound(w);
}

int placeInRanking(Ranking& ranking, int32_t score, int16_t level) {
    if (score < ranking[kRankCount - 1].Score) return -1;
    int i = 0;
    // Among equal scores the newest goes first.
    while (score < ranking[i].Score) ++i;
    for (int j = kRankCount - 2; j >= i; --j) ranking[j + 1] = ranking[j];
    ranking[i].Score = score;
    ranking[i].Level = level;
    return i;
}

int Game::RankInPlace() { return placeInRanking(ranking, Score, Level); }

bool Game::lostInCaption() const {
    return host_ && (tick_.step == TickStep::OverCaption ||
                     (tick_.step == TickStep::LoseCaption && Chance == 0));
}

int Game::RankInAtProgramEnd() {
    if (!lostInCaption()) return -1;
    const int row = Score >= ranking[kRankCount - 1].Score ? RankInPlace() : -1;
    // The rest of the tick runs without the window, so the score is not placed twice.
    unloadWindow();
    return row;
}

void Game::RankIn() {
    if (!host_) return;
    Host& host = *host_;
    const int row = RankInPlace();
    if (row >= 0) host.openNameEntry(row);
}

// ---------------------------------------------------------------- sprites

Sprite& Game::putTile(int k, int i, int j, int16_t kind, bool falling, int32_t drop) {
    board[i][j] = {static_cast<int16_t>(k), kind, falling};
    Sprite& sprite = screen.Spright[k];
    sprite.picture = pictureOf(kind);
    sprite.visible = true;
    setSpriteRect(sprite, columnLeft(j), rowTop(i) + drop, sprite.width, sprite.height);
    return sprite;
}

void Game::setSpriteRect(Sprite& sprite, int32_t left, int32_t top, int32_t width, int32_t height) {
    sprite.left = left;
    sprite.top = top;
    sprite.width = width;
    sprite.height = height;
}

}  // namespace mirelo::core
