// Watching a recording in the game window: the scenario's commands played at the game's own speed.
#include "windows/mainfrm_replay.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "platform/ranking_file.h"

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

GameReplay::GameReplay(SourceWindow& window, Game& game, ShellServices& services,
                       ReplayScript script)
    : QObject(&window.widget()),
      window_(window),
      game_(game),
      services_(services),
      script_(std::move(script)),
      lines_(readFrom(*script_.file), scenario::kMaxInputBytes),
      player_(game, *this, lines_) {
    for (QTimer* timer : {&clock_, &pauseClock_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&clock_, &QTimer::timeout, this, &GameReplay::step);
    connect(&pauseClock_, &QTimer::timeout, this, &GameReplay::endPause);
}

GameReplay::~GameReplay() = default;

void GameReplay::start() {
    // Watching only: the pause item and the end stay, and the menu that holds them.
    using layout::MenuGroup;
    for (const layout::MenuItem& def : layout::menuItems()) {
        const bool kept = (def.group == MenuGroup::mnu && def.index == 0) ||
                          (def.group == MenuGroup::mnu_1 && (def.index == 1 || def.index == 10));
        if (QAction* action = window_.menuItem(def.group, def.index)) action->setEnabled(kept);
    }
    advance();
    // A file that never needs the window still shows one.
    if (!player_.windowLoadedOnce()) {
        loadWindow();
        game_.setTimerEnabled(true);
    }
}

void GameReplay::setHeld(bool held) {
    held_ = held;
    if (held) {
        clock_.stop();
        pauseClock_.stop();
    } else if (game_.paused() && !player_.ended()) {
        pauseClock_.start(window_.waitMilliseconds());
    } else if (!game_.inTick()) {
        schedule();
    }
}

double GameReplay::draw() {
    // Past the listed draws the play stops once this tick has ended.
    return player_.draw().value_or(0.0);
}

void GameReplay::waitStarts() {
    player_.pauseBegins();
    if (player_.ended()) {
        // The program ended inside this pause: the game stays in it, the rest of the file is
        // read, and the replay ends.
        advance();
        return;
    }
    if (!held_) pauseClock_.start(window_.waitMilliseconds());
}

void GameReplay::endPause() {
    if (held_ || !game_.paused()) return;
    window_.resumeTick();
}

void GameReplay::closeRefused() {
    if (player_.ended()) {
        // The tick the recording ended in never ends: the window goes with it paused.
        window_.gameHost().unloadGameWindow();
        game_.unloadWindow();
        return;
    }
    if (!held_) return;
    while (game_.paused() && !window_.unloaded()) window_.resumeTick();
}

void GameReplay::nameEntry(int row, std::function<void()> named) {
    services_.openRecordedNameEntry(row, player_.takeTypedName(), std::move(named));
}

// ---- the front of the player

void GameReplay::loadWindow() {
    if (!windowLoaded_) {
        windowLoaded_ = true;
        window_.loadWithoutLock();
    } else {
        window_.loadGame();
    }
}

void GameReplay::setSound(bool on) { window_.setSoundSwitch(on); }

void GameReplay::chooseLevel(int level) {
    window_.showLevelChoice(level);
    game_.chooseLevel(level);
}

void GameReplay::storeRankName(RankRec& entry, const std::string& name) {
    // The game keeps names as the ranking file does.
    const QString text = QString::fromUtf8(name);
    if (!platform::encodeName(text, entry.Name))
        platform::encodeName(platform::storablePart(text), entry.Name);
}

void GameReplay::commandDone() { window_.flushScreen(); }

bool GameReplay::goesOn() const {
    // A game window loaded after the game's end is beyond a replay, which ends there.
    return !player_.windowLoadedOnce() || (!window_.unloaded() && game_.windowLoaded());
}

// ---- the clock

// Carries out commands up to the next tick that will run, which waits for the clock.
void GameReplay::advance() {
    if (finished_) return;
    if (!tickDue_) tickDue_ = player_.nextTick();
    if (tickDue_)
        schedule();
    else
        finish();
}

void GameReplay::schedule() {
    if (held_ || finished_ || !tickDue_) return;
    clock_.start(tickMs_ > 0 ? tickMs_ : std::max(1, game_.screen.TimerInterval));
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
}

void GameReplay::finish() {
    clock_.stop();
    pauseClock_.stop();
    if (finished_) return;
    finished_ = true;
    if (const auto& stop = player_.stop()) {
        stopReason_ = stopText(*stop);
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Mirelo"),
                                    QCoreApplication::translate("App", kReplayStopped) + QStringLiteral("\n") +
                                        script_.path + QStringLiteral("\n") + stopReason_,
                                    QMessageBox::Ok, &window_.widget());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    emit ended();
}

}  // namespace mirelo::windows
