// Watching a recording in the game window: the scenario's commands played at the game's own speed.
#include "windows/mainfrm_replay.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "platform/ranking_file.h"
#include "windows/modal.h"

namespace mirelo::windows {

using namespace core;

namespace {

constexpr char kReplayStopped[] = QT_TRANSLATE_NOOP("App", "この記録は再生できません。");

// The bytes of `file` as they come.
scenario::LineReader::ReadFunction readFrom(QFile& file) {
    return [&file](char* buffer, size_t size, std::string& error) -> int64_t {
        const qint64 n = file.read(buffer, static_cast<qint64>(size));
        if (n < 0) error = file.errorString().toStdString();
        return n;
    };
}

QString limitText() {
    return QStringLiteral("larger than 64 MiB (%1 bytes), the most a scenario file may hold")
        .arg(scenario::kMaxInputBytes);
}

// What stopped a play, as mirelo-sim says it.
QString stopText(const scenario::PlayStop& stop) {
    using Kind = scenario::PlayStop::Kind;
    switch (stop.kind) {
        case Kind::Malformed:
            return QStringLiteral("line %1: %2")
                .arg(stop.error.line)
                .arg(QString::fromStdString(stop.error.reason));
        case Kind::InputFailed:
            return QString::fromStdString(stop.error.reason);
        case Kind::DrawsExhausted:
            return QStringLiteral("error draws exhausted");
        case Kind::NoFreeSprite:
            return QStringLiteral("error no free sprite");
        case Kind::TickCountFull:
            return QStringLiteral("error tick count full");
    }
    return {};
}

enum class Reached { Pause, TickEnd, End };

// One moment on without drawing, as a straight replay would get there: the pause the tick is
// stopped at ends, or the next tick runs (the clock's attempts that start none let the commands
// up to the next attempt run), to its next pause or its end; after the end, the commands up to
// the next tick are carried out. `attempt` hears the interval of each tick the clock would
// start (false: no further), `resumed` each pause ended.
template <class GoesOn, class Attempt, class Resumed>
Reached playOn(Game& game, scenario::Player& player, bool& tickDue, GoesOn goesOn, Attempt attempt,
               Resumed resumed) {
    if (player.ended()) return Reached::End;  // the program ended inside this pause
    if (game.paused()) {
        resumed();
        game.resume();
    } else {
        for (;;) {
            if (!tickDue || !goesOn()) return Reached::End;
            if (!attempt(std::max(1, game.screen.TimerInterval))) return Reached::End;
            tickDue = false;
            const int64_t before = game.ticksRun();
            game.Timer1_Timer();
            if (game.ticksRun() != before) break;
            tickDue = player.nextTick();
        }
    }
    if (game.paused()) {
        player.pauseBegins();
        return Reached::Pause;
    }
    tickDue = player.nextTick();
    return Reached::TickEnd;
}

// The recording played through once on a game of its own, without a window, to list the
// moments a straight replay shows and when it shows them.
class Rehearsal final : public Host, public scenario::PlayerFront {
public:
    Rehearsal(const Game& initial, QFile& file, int waitMs)
        : game_(initial),
          lines_(readFrom(file), scenario::kMaxInputBytes),
          player_(game_, *this, lines_),
          waitMs_(waitMs) {}

    std::vector<ReplayMoment> run(int64_t mostTicks) {
        std::vector<ReplayMoment> moments;
        bool tickDue = player_.nextTick();
        if (!player_.windowLoadedOnce()) {
            game_.loadWindow(*this);
            game_.setTimerEnabled(true);
        }
        moments.push_back({});
        // A file of endless ticks (or of ticks with the timer off) is listed as far as the
        // limit goes: the replay plays on beyond it, but cannot be moved there.
        int64_t attempts = 0;
        for (;;) {
            const Reached r = playOn(
                game_, player_, tickDue, [this] { return goesOn(); },
                [&](int ms) {
                    ms_ += ms;
                    return ++attempts <= mostTicks;
                },
                [this] { ms_ += waitMs_; });
            // The game's end takes the window away: what follows is the name entry's.
            if (r == Reached::End || !game_.windowLoaded()) break;
            const bool pause = r == Reached::Pause;
            moments.push_back({ticks_, ms_, pause, pause && (fresh_ || !caption_)});
            fresh_ = false;
            if (!pause) caption_ = false;
        }
        return moments;
    }

    // ---- Host ----
    double random() override { return player_.draw().value_or(0.0); }
    void playSound(int) override {}
    void unloadGameWindow() override { game_.unloadWindow(); }
    void openNameEntry(int) override {}
    void traceTick(int64_t) override { ++ticks_; }
    // A caption's pauses are one stop, at its first.
    void traceMsg(const std::string&) override { caption_ = fresh_ = true; }

    // ---- scenario::PlayerFront ----
    void loadWindow() override { game_.loadWindow(*this); }
    void setSound(bool on) override { game_.screen.SoundOn = on; }
    void chooseLevel(int level) override { game_.chooseLevel(level); }
    bool goesOn() const override { return !player_.windowLoadedOnce() || game_.windowLoaded(); }

private:
    Game game_;
    scenario::LineReader lines_;
    scenario::Player player_;
    int waitMs_;
    int64_t ticks_ = 0;
    int64_t ms_ = 0;
    bool caption_ = false;  // a caption is up in this tick
    bool fresh_ = false;    // shown since the last pause
};

}  // namespace

std::optional<ReplayScript> readReplay(const QString& path, QString* error) {
    if (QFileInfo(path).size() > static_cast<qint64>(scenario::kMaxInputBytes)) {
        *error = path + QStringLiteral(": ") + limitText();
        return std::nullopt;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file->errorString();
        return std::nullopt;
    }
    // Every line is checked before anything is shown; nothing of it is kept.
    {
        scenario::LineReader lines(readFrom(*file), scenario::kMaxInputBytes);
        scenario::ScenarioParser parser(lines);
        while (parser.next()) {
        }
        if (const auto& e = parser.error()) {
            *error =
                QStringLiteral("line %1: %2").arg(e->line).arg(QString::fromStdString(e->reason));
            return std::nullopt;
        }
        if (const auto& failure = lines.failure()) {
            *error = path + QStringLiteral(": ") + QString::fromStdString(*failure);
            return std::nullopt;
        }
    }
    if (!file->seek(0)) {
        *error = path + QStringLiteral(": ") + file->errorString();
        return std::nullopt;
    }
    return ReplayScript{path, std::move(file)};
}

// The play of the file from its start, on the window's game.
struct GameReplay::Play {
    Play(QFile& file, Game& game, scenario::PlayerFront& front)
        : lines(readFrom(file), scenario::kMaxInputBytes), player(game, front, lines) {}
    scenario::LineReader lines;
    scenario::Player player;
};

GameReplay::GameReplay(SourceWindow& window, Game& game, ShellServices& services,
                       ReplayScript script)
    : QObject(&window.widget()),
      window_(window),
      game_(game),
      services_(services),
      script_(std::move(script)),
      initial_(game) {
    for (QTimer* timer : {&clock_, &pauseClock_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&clock_, &QTimer::timeout, this, &GameReplay::step);
    connect(&pauseClock_, &QTimer::timeout, this, &GameReplay::endPause);
}

GameReplay::~GameReplay() = default;

void GameReplay::start() {
    listMoments();
    // Watching only: the pause item and the end stay, and the menu that holds them.
    using layout::MenuGroup;
    for (const layout::MenuItem& def : layout::menuItems()) {
        const bool kept = (def.group == MenuGroup::mnu && def.index == 0) ||
                          (def.group == MenuGroup::mnu_1 && (def.index == 1 || def.index == 10));
        if (QAction* action = window_.menuItem(def.group, def.index)) action->setEnabled(kept);
    }
    strip_ = new ReplayStrip;
    connect(strip_, &ReplayStrip::command, this, &GameReplay::command);
    connect(strip_, &ReplayStrip::tickPicked, this, &GameReplay::seekToTick);
    window_.addStrip(strip_);
    restart();
    advance();
    // A file that never needs the window still shows one.
    if (!play_->player.windowLoadedOnce()) {
        loadWindow();
        game_.setTimerEnabled(true);
    }
    arrived();
}

void GameReplay::listMoments() {
    Rehearsal rehearsal(initial_, *script_.file, window_.waitMilliseconds());
    moments_ = rehearsal.run(kMostTicks);
}

void GameReplay::restart() {
    game_ = initial_;
    script_.file->seek(0);
    scenario::PlayerFront& front = *this;
    play_ = std::make_unique<Play>(*script_.file, game_, front);
    position_ = 0;
    tickDue_ = false;
    finished_ = false;
    stopReason_.clear();
    levelMark_ = 1;
}

bool GameReplay::endedInPause() const { return play_->player.ended(); }

void GameReplay::setHeld(bool held) {
    held_ = held;
    if (strip_) strip_->showHeld(held);
    if (held) {
        clock_.stop();
        pauseClock_.stop();
    } else if (game_.paused() && !play_->player.ended()) {
        pauseClock_.start(scaled(window_.waitMilliseconds()));
    } else if (!game_.inTick()) {
        schedule();
    }
}

int GameReplay::scaled(int ms) const {
    if (speed_ >= 0) return std::max(1, ms >> speed_);
    return ms << -speed_;
}

void GameReplay::setSpeed(int power) {
    speed_ = std::clamp(power, kSlowest, kFastest);
    if (strip_) strip_->showSpeed(speed_);
    // The wait under way is shortened or lengthened from now on.
    if (clock_.isActive()) schedule();
    if (pauseClock_.isActive()) pauseClock_.start(scaled(window_.waitMilliseconds()));
}

double GameReplay::draw() {
    // Past the listed draws the play stops once this tick has ended.
    return play_->player.draw().value_or(0.0);
}

void GameReplay::waitStarts() {
    play_->player.pauseBegins();
    ++position_;
    window_.flushScreen();  // what the commands inside the pause changed, before it is told
    if (play_->player.ended()) {
        // The program ended inside this pause: the game stays in it, the rest of the file is
        // read, and the replay ends.
        advance();
        arrived();
        return;
    }
    if (!held_) pauseClock_.start(scaled(window_.waitMilliseconds()));
    arrived();
}

void GameReplay::endPause() {
    if (held_ || !game_.paused()) return;
    window_.resumeTick();
}

void GameReplay::closeRefused() {
    if (play_->player.ended()) {
        // The tick the recording ended in never ends: the window goes with it paused.
        window_.gameHost().unloadGameWindow();
        game_.unloadWindow();
        return;
    }
    if (!held_) return;
    while (game_.paused() && !window_.unloaded()) window_.resumeTick();
}

void GameReplay::nameEntry(int row, std::function<void()> named) {
    services_.openRecordedNameEntry(row, play_->player.takeTypedName(), std::move(named));
}

// ---- moving about

void GameReplay::seekTo(size_t m) {
    if (window_.unloaded()) return;
    m = std::min(m, moments_.size() - 1);
    if (m == position_ && !finished_) return;
    clock_.stop();
    pauseClock_.stop();
    quiet_ = true;
    // Back, or from a play that has stopped: from the start. On: from here.
    if (m < position_ || finished_) {
        restart();
        tickDue_ = play_->player.nextTick();
        if (!play_->player.windowLoadedOnce()) {
            game_.loadWindow(window_.gameHost());
            game_.setTimerEnabled(true);
        }
    }
    bool end = false;
    while (position_ < m && !end) {
        end = playOn(
                  game_, play_->player, tickDue_, [this] { return goesOn(); },
                  [](int) { return true; }, [] {}) == Reached::End;
        if (!end) ++position_;
    }
    quiet_ = false;
    window_.repaintWhole();
    window_.showLevelChoice(levelMark_);
    window_.setSoundSwitch(game_.screen.SoundOn);
    if (play_->player.ended()) {
        advance();  // the recording's program ended inside this pause: the replay ends here
    } else if (game_.paused()) {
        if (!held_) pauseClock_.start(scaled(window_.waitMilliseconds()));
    } else {
        advance();
    }
    arrived();
}

void GameReplay::seekToTick(int64_t tick) {
    // The last moment of that tick: its end.
    const auto after =
        std::upper_bound(moments_.begin(), moments_.end(), tick,
                         [](int64_t t, const ReplayMoment& m) { return t < m.tick; });
    seekTo(after == moments_.begin() ? 0 : static_cast<size_t>(after - moments_.begin()) - 1);
}

void GameReplay::stepTick(int direction) {
    if (!held_) window_.menuItem(layout::MenuGroup::mnu_1, 1)->trigger();
    size_t m = position_;
    if (direction > 0) {
        do ++m;
        while (m < moments_.size() && moments_[m].pause);
        if (m < moments_.size()) seekTo(m);
    } else {
        while (m > 0 && moments_[--m].pause) {
        }
        seekTo(m);
    }
}

void GameReplay::stepStop(int direction) {
    if (!held_) window_.menuItem(layout::MenuGroup::mnu_1, 1)->trigger();
    if (direction > 0) {
        for (size_t m = position_ + 1; m < moments_.size(); ++m)
            if (moments_[m].stop) return seekTo(m);
    } else {
        for (size_t m = std::min(position_, moments_.size()); m-- > 0;)
            if (moments_[m].stop || m == 0) return seekTo(m);
    }
}

void GameReplay::toEnd() { seekTo(moments_.size() - 1); }

void GameReplay::command(ReplayCommand which) {
    switch (which) {
        case ReplayCommand::ToStart:
            return toStart();
        case ReplayCommand::PreviousPause:
            return stepStop(-1);
        case ReplayCommand::TickBack:
            return stepTick(-1);
        case ReplayCommand::PauseOrGoOn:
            // The pause item's mark goes with it.
            window_.menuItem(layout::MenuGroup::mnu_1, 1)->trigger();
            return;
        case ReplayCommand::TickForward:
            return stepTick(1);
        case ReplayCommand::NextPause:
            return stepStop(1);
        case ReplayCommand::ToEnd:
            return toEnd();
        case ReplayCommand::Slower:
            return setSpeed(speed_ - 1);
        case ReplayCommand::Faster:
            return setSpeed(speed_ + 1);
    }
}

void GameReplay::arrived() {
    if (strip_ && !moments_.empty()) {
        const ReplayMoment& here = moments_[std::min(position_, moments_.size() - 1)];
        const ReplayMoment& last = moments_.back();
        strip_->showPosition(here.tick, last.tick, here.ms, last.ms);
    }
    emit moved(position_);
}

// ---- the front of the player

void GameReplay::loadWindow() {
    levelMark_ = 1;
    if (quiet_) {
        game_.loadWindow(window_.gameHost());
    } else if (!windowLoaded_) {
        windowLoaded_ = true;
        window_.loadWithoutLock();
    } else {
        window_.loadGame();
    }
}

void GameReplay::setSound(bool on) {
    if (quiet_)
        game_.screen.SoundOn = on;
    else
        window_.setSoundSwitch(on);
}

void GameReplay::chooseLevel(int level) {
    levelMark_ = level;
    if (!quiet_) window_.showLevelChoice(level);
    game_.chooseLevel(level);
}

void GameReplay::storeRankName(RankRec& entry, const std::string& name) {
    // The game keeps names as the ranking file does.
    const QString text = QString::fromUtf8(name);
    if (!platform::encodeName(text, entry.Name))
        platform::encodeName(platform::storablePart(text), entry.Name);
}

void GameReplay::commandDone() {
    if (!quiet_) window_.flushScreen();
}

bool GameReplay::goesOn() const {
    // A game window loaded after the game's end is beyond a replay, which ends there.
    return !play_->player.windowLoadedOnce() || (!window_.unloaded() && game_.windowLoaded());
}

// ---- the clock

// Carries out commands up to the next tick that will run, which waits for the clock.
void GameReplay::advance() {
    if (finished_) return;
    if (!tickDue_) tickDue_ = play_->player.nextTick();
    if (tickDue_)
        schedule();
    else
        finish();
}

void GameReplay::schedule() {
    if (held_ || finished_ || !tickDue_) return;
    clock_.start(tickMs_ >= 0 ? tickMs_ : scaled(std::max(1, game_.screen.TimerInterval)));
}

void GameReplay::step() {
    if (finished_ || held_ || !tickDue_) return;
    if (!goesOn()) {
        finish();
        return;
    }
    tickDue_ = false;
    // The window runs the tick as its timer would; it hands over each pause (waitStarts) and
    // the tick's end (tickFinished), at once or after the pauses.
    const int64_t before = game_.ticksRun();
    window_.timerTick();
    if (game_.ticksRun() == before) advance();  // the tick did not start: nothing to wait for
}

void GameReplay::tickFinished() {
    window_.flushScreen();
    // The window may have gone in that tick (the game's end, or the viewer closed it): then
    // advance() only ends the replay.
    advance();
    ++position_;
    arrived();
}

void GameReplay::finish() {
    clock_.stop();
    pauseClock_.stop();
    if (finished_) return;
    finished_ = true;
    if (const auto& stop = play_->player.stop()) {
        stopReason_ = stopText(*stop);
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Mirelo"),
                                    QCoreApplication::translate("App", kReplayStopped) + QStringLiteral("\n") +
                                        script_.path + QStringLiteral("\n") + stopReason_,
                                    QMessageBox::Ok, &window_.widget());
        box->setAttribute(Qt::WA_DeleteOnClose);
        keepWithParent(*box, &window_.widget());
        box->open();
    }
    emit ended();
}

}  // namespace mirelo::windows
