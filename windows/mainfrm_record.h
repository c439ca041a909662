// Recordings of games played in the game window: every call into the game, as a mirelo-sim
// scenario.
#pragma once

#include <QStringList>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/game.h"
#include "scenario/scenario.h"

namespace mirelo::windows {

// Makes the folder recordings go into, and checks that a file can be written there. Returns
// false with the reason when it cannot.
bool prepareRecordFolder(const QString& folder, QString* reason);

// The text of a stored ranking name as recordings and dumps show it: CP932 decoded to UTF-8.
std::string nameAsText(const std::string& stored);

// What could not be recorded in this run so far, a line each. The first failure opens a message
// box (the game plays on under it); all of them are said on standard error at the program's end.
QStringList recordingFailures();

// The recording of one game window. It sees each call the window makes into the game, in the
// order the game receives it, and writes the file as the game goes: what has been played is
// appended at each pause of a tick and at least once a second, so that a program killed at any
// moment leaves a scenario of what was played up to then; the final state goes after it when
// the game ends (or the program does), and is written anew if the name entry adds to it. Between
// two writes nothing of it costs a tick more than appending a line to memory.
//
// Ticks that run are gathered into `tick N` runs. What the window does while a tick is paused
// in a Wait belongs to that tick and is written as `during K ...` lines just before it (K is the
// game's count of the pauses begun since the window loaded), the name typed at the end likewise
// as `name`, and a program that ends inside a Wait as `during K end`.
class GameRecording {
public:
    GameRecording();
    ~GameRecording();
    GameRecording(const GameRecording&) = delete;
    GameRecording& operator=(const GameRecording&) = delete;

    // Records into a new file in `folder` from the next load on (an empty folder: no recording).
    void recordInto(const QString& folder) { folder_ = folder; }
    bool active() const { return !file_.isEmpty() && !finished_; }
    // The file of the current recording (empty when none).
    QString fileName() const;

    // The window loaded `game` with its random source seeded from `seed`.
    void loaded(const core::Game& game, uint64_t seed);
    // The random source was seeded again.
    void reseeded(uint64_t seed);

    // ---- calls into the game, recorded just before they are made ----
    void key(const core::Game& game, int16_t code);
    void release(const core::Game& game);
    void restart(const core::Game& game);
    void level(const core::Game& game, int level);
    void sound(const core::Game& game, bool on);

    // ---- what the game tells its window ----
    void tickBegins();
    // A tick has stopped at a pause: what was played before that tick is written.
    void pauseBegun(const core::Game& game);
    // The timer was switched or its interval changed: a change of the switch is recorded.
    void timerChanged(const core::Game& game);
    // The window is being unloaded: the game is over or the window closed.
    void unloading(const core::Game& game);
    // The name entry has stored its name in entry `row`.
    void named(const core::Game& game, int row);
    // The program ends (or the window goes) with the game still on: its state now is the end,
    // inside the pause the game is stopped at, if it is. The one entry point for every way of
    // ending: the end item, a signal, the last window closing, the display going.
    void finish(const core::Game& game);

private:
    // The ticks not yet written out.
    struct Ticks {
        std::vector<std::string> before;  // during and name lines of the tick running, written
        uint64_t run = 0;                 // ticks gathered into the next `tick N`
        bool open = false;                // a tick has begun and is not yet gathered
        // Gathers the open tick: into the run, or, with lines before it, as a `tick 1` of its own.
        void close(std::string& body);
        // Writes the run gathered so far.
        void flush(std::string& body);
    };

    // A command the game receives: a `during` line inside a tick's pause, a line of its own
    // between ticks.
    void line(const core::Game& game, scenario::Command command);
    // The final state: the game as it stands, or only the ranking once the game is `over`.
    void setFinal(const core::Game& game, bool over);
    // Writes what has been played up to the tick running (that tick too when none runs).
    void writePlayed(const core::Game& game);
    // Writes what has been played, the tick open at the end and the final state after it.
    void writeEnd();
    // Appends what has been played since the last write to the file, and `tail` after it: the
    // tail is replaced by the next write. A write cut short is cut back to the last whole one.
    void writeOut(const std::string& tail);
    // Something was played: it is written within the second.
    void playedOn();
    // The recording written before or at its end, as it stands.
    void closeOut();
    // The file could not be written: said once for this recording.
    void failed(const QString& reason);

    QString folder_;
    QString file_;  // the recording's path
    bool failed_ = false;
    std::string header_;   // the comment lines at the top
    std::string carried_;  // `set` lines of what the game carries from earlier games
    uint64_t seed_ = 0;
    std::string ranking_;  // `rank` lines
    bool headWritten_ = false;  // the lines up to `new` are in the file
    std::string body_;     // after `new`, not yet in the file
    std::string final_;    // the final state, as comment lines
    qint64 written_ = 0;   // the bytes of the file that hold what was played
    qint64 headBytes_ = 0;  // of them, the lines up to `new`
    Ticks ticks_;
    bool timerOn_ = true;  // as the scenario has it: `new` turns the timer on
    bool ending_ = false;  // unloading: only the name entry may still come
    bool finished_ = false;
    const core::Game* game_ = nullptr;  // the game recorded, for the writes at the second
    QTimer everySecond_;
};

// The game window's one way into the game: each call is recorded, then made, so that a recording
// holds all that the game received. What the game tells its window back (ticks, the timer, the
// end) the window hands to the recording itself.
class RecordedGame {
public:
    RecordedGame(core::Game& game, GameRecording& recording) : game_(game), recording_(recording) {}
    RecordedGame(const RecordedGame&) = delete;
    RecordedGame& operator=(const RecordedGame&) = delete;

    const core::Game& state() const { return game_; }

    // A fresh game window for `host` (the recording starts once the window has loaded).
    void loadWindow(core::Host& host) { game_.loadWindow(host); }
    void unloadWindow() { game_.unloadWindow(); }

    // Ticks and their pauses: recorded as the game tells them (tickBegins, pausesBegun).
    void Timer1_Timer() { game_.Timer1_Timer(); }
    void resume() { game_.resume(); }

    void Form_KeyDown(int16_t code, int16_t shift);
    void Form_KeyUp(int16_t code, int16_t shift);
    void startOver();
    void chooseLevel(int level);
    void setSound(bool on);
    // A switch of the timer is recorded as the game tells it (timerChanged).
    void setTimerEnabled(bool enabled) { game_.setTimerEnabled(enabled); }
    // A close is recorded as the game's end tells it (unloading).
    bool requestClose() { return game_.requestClose(); }

private:
    core::Game& game_;
    GameRecording& recording_;
};

}  // namespace mirelo::windows
