// Recordings of games played in the game window: every call into the game, as a mirelo-sim
// scenario.
#include "windows/mainfrm_record.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "mirelo_version.h"
#include "platform/ranking_file.h"
#include "scenario/dump.h"
#include "scenario/scenario.h"
#include "scenario/writer.h"
#include "windows/modal.h"

namespace mirelo::windows {

using namespace core;

namespace {

constexpr int kMaxNameTries = 1000;

// The program-wide variables a game window takes over from the games before it in the same run
// (Syokika sets every other one): the scenario starts them at 0.
struct Carried {
    scenario::Variable name;
    int16_t Game::*variable;
};
constexpr Carried kCarried[] = {
    {scenario::Variable::KeyFree, &Game::KeyFree},
    {scenario::Variable::SaruPose, &Game::SaruPose},
    {scenario::Variable::AnimFrame, &Game::AnimFrame},
    {scenario::Variable::HitCount, &Game::HitCount},
    {scenario::Variable::HitPoints, &Game::HitPoints},
};

const char* const kWriteFailed =
    QT_TRANSLATE_NOOP("Recording", "記録を書き込めませんでした。ゲームはそのまま続けられます。");

// A new file in `folder` named by the local time, with -2, -3, ... when the name is taken: its
// path, or empty with `reason` set.
QString createFile(const QString& folder, const QDateTime& start, QString* reason) {
    const QString stem =
        QStringLiteral("mirelo-") + start.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const QString name = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        QFile file(QDir(folder).filePath(name + QStringLiteral(".scn")));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.fileName();
        *reason = file.errorString();
        if (!file.exists()) return {};  // not taken: the folder refuses it
    }
    return {};
}

// The run's recording failures, said on standard error when the program ends.
struct Failures {
    QStringList lines;
    bool boxShown = false;
    ~Failures() {
        for (const QString& l : lines) std::fprintf(stderr, "mirelo: %s\n", l.toLocal8Bit().constData());
    }
};
Failures& failures() {
    static Failures all;
    return all;
}

// `what` failed on `path` (a recording or its folder).
void recordFailure(const char* what, const QString& path, const QString& reason) {
    Failures& all = failures();
    all.lines << QString::fromLatin1(what) + QLatin1Char(' ') + path + QStringLiteral(": ") + reason;
    if (all.boxShown || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    all.boxShown = true;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Mirelo"),
                                QCoreApplication::translate("Recording", kWriteFailed) + QStringLiteral("\n") + path +
                                    QStringLiteral("\n") + reason,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    keepWithParent(*box, nullptr);
    box->open();
}

}  // namespace

QStringList recordingFailures() { return failures().lines; }

bool prepareRecordFolder(const QString& folder, QString* reason) {
    if (!QDir().mkpath(folder)) {
        *reason = QCoreApplication::translate("Recording", "フォルダを作れません。");
        return false;
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".mirelo-XXXXXX")));
    if (!probe.open()) {
        *reason = probe.errorString();
        return false;
    }
    return true;
}

std::string nameAsText(const std::string& stored) {
    return platform::decodeName(stored).toUtf8().toStdString();
}

// What has been played is written at least this often.
constexpr int kWriteMilliseconds = 1000;

GameRecording::GameRecording() {
    everySecond_.setInterval(kWriteMilliseconds);
    QObject::connect(&everySecond_, &QTimer::timeout, [this] {
        if (!game_) return;
        writePlayed(*game_);
        // Nothing more to come until the game does something (a paused game wakes nobody).
        if (!game_->inTick() && body_.empty()) everySecond_.stop();
    });
}

GameRecording::~GameRecording() { closeOut(); }

QString GameRecording::fileName() const { return file_; }

void GameRecording::closeOut() {
    everySecond_.stop();
    if (!active()) return;
    // Without its end (the window went without finish()), what was played is still a scenario.
    if (ending_)
        writeEnd();
    else if (game_)
        writePlayed(*game_);
}

void GameRecording::loaded(const Game& game, uint64_t seed) {
    closeOut();
    file_.clear();
    finished_ = false;
    failed_ = false;
    game_ = nullptr;
    if (folder_.isEmpty()) return;
    const QDateTime start = QDateTime::currentDateTime();
    QString reason;
    file_ = createFile(folder_, start, &reason);
    if (file_.isEmpty()) {
        recordFailure("cannot create a recording in", folder_, reason);
        return;
    }
    game_ = &game;
    header_ = "# Mirelo " MIRELO_VERSION_STRING " recording\n# started " +
              start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() + '\n';
    carried_.clear();
    for (const Carried& c : kCarried) {
        const int16_t value = game.*c.variable;
        if (value != 0) scenario::writeCommand(scenario::setCommand(c.name, value), carried_);
    }
    seed_ = seed;
    ranking_.clear();
    for (int i = 0; i < kRankCount; ++i) {
        const RankRec& r = game.ranking[static_cast<size_t>(i)];
        scenario::writeCommand(scenario::rankCommand(i, r.Score, r.Level, nameAsText(r.Name)),
                               ranking_);
    }
    headWritten_ = false;
    body_.clear();
    final_.clear();
    written_ = 0;
    headBytes_ = 0;
    ticks_ = {};
    timerOn_ = true;
    ending_ = false;
    // The lines up to `new` at once: a program killed from now on leaves a scenario.
    writeOut({});
    everySecond_.start();
}

void GameRecording::reseeded(uint64_t seed) {
    if (!active() || ending_) return;
    // Before the game has done anything the seed at the top is simply another one.
    if (body_.empty() && ticks_.run == 0 && !ticks_.open && written_ == headBytes_) {
        seed_ = seed;
        // The lines up to `new` are written anew with it.
        headWritten_ = false;
        written_ = 0;
        writeOut({});
        return;
    }
    ticks_.close(body_);
    ticks_.flush(body_);
    scenario::writeCommand(scenario::seedCommand(seed), body_);
    playedOn();
}

void GameRecording::line(const Game& game, scenario::Command command) {
    if (!active() || ending_) return;
    playedOn();
    if (game.inTick()) {
        ticks_.before.push_back(scenario::writeCommand(
            scenario::duringCommand(game.pausesBegun(), std::move(command))));
        return;
    }
    ticks_.close(body_);
    ticks_.flush(body_);
    scenario::writeCommand(command, body_);
}

void GameRecording::key(const Game& game, int16_t code) { line(game, scenario::keyCommand(code)); }

void GameRecording::release(const Game& game) { line(game, scenario::releaseCommand()); }

void GameRecording::restart(const Game& game) { line(game, scenario::restartCommand()); }

void GameRecording::level(const Game& game, int level) {
    line(game, scenario::levelCommand(level));
}

void GameRecording::sound(const Game& game, bool on) { line(game, scenario::soundCommand(on)); }

void GameRecording::timerChanged(const Game& game) {
    if (!active() || ending_ || game.timerEnabled() == timerOn_) return;
    timerOn_ = game.timerEnabled();
    line(game, scenario::timerCommand(timerOn_));
}

void GameRecording::playedOn() {
    if (!everySecond_.isActive()) everySecond_.start();
}

void GameRecording::tickBegins() {
    if (!active() || ending_) return;
    playedOn();
    ticks_.close(body_);
    ticks_.open = true;
}

void GameRecording::pauseBegun(const Game& game) { writePlayed(game); }

void GameRecording::Ticks::close(std::string& body) {
    if (!open) return;
    open = false;
    if (before.empty()) {
        ++run;
        return;
    }
    // The lines for this tick's Waits go before it: the run so far ends one tick earlier.
    flush(body);
    for (const std::string& l : before) body += l;
    before.clear();
    scenario::writeCommand(scenario::tickCommand(1), body);
}

void GameRecording::Ticks::flush(std::string& body) {
    if (run == 0) return;
    scenario::writeCommand(scenario::tickCommand(run), body);
    run = 0;
}

void GameRecording::setFinal(const Game& game, bool over) {
    std::ostringstream dump;
    if (over) {
        // The game is over: what is left of it is the ranking (the window is about to go).
        Game over;
        over.ranking = game.ranking;
        scenario::writeDump(over, dump, nameAsText);
    } else {
        scenario::writeDump(game, dump, nameAsText);
    }
    final_.clear();
    std::istringstream lines(dump.str());
    for (std::string l; std::getline(lines, l);) final_ += "# " + l + '\n';
}

void GameRecording::unloading(const Game& game) {
    if (!active() || ending_) return;
    ending_ = true;
    everySecond_.stop();
    // A close leaves chances; the game's end has used the last.
    setFinal(game, game.Chance < 0);
    writeEnd();
}

void GameRecording::named(const Game& game, int row) {
    if (!active() || !ending_ || row < 0 || row >= kRankCount) return;
    ticks_.before.push_back(scenario::writeCommand(
        scenario::nameCommand(nameAsText(game.ranking[static_cast<size_t>(row)].Name))));
    setFinal(game, true);
    writeEnd();
}

void GameRecording::finish(const Game& game) {
    if (!active()) return;
    everySecond_.stop();
    if (!ending_) {
        ending_ = true;
        // Ended inside a pause: the replay stops in it, where this state was taken, rather than
        // run the rest of the tick.
        if (game.paused())
            ticks_.before.push_back(scenario::writeCommand(
                scenario::duringCommand(game.pausesBegun(), scenario::endCommand())));
        setFinal(game, false);
    }
    writeEnd();
    finished_ = true;
}

void GameRecording::writePlayed(const Game& game) {
    if (!active() || ending_) return;
    // A tick that has ended can take nothing more: it joins its run.
    if (!game.inTick()) ticks_.close(body_);
    ticks_.flush(body_);
    writeOut({});
}

void GameRecording::writeEnd() {
    // What is still open belongs at the end (the tick running, the run it ends); the name entry
    // may yet add to it, so it goes into the tail, closed on a copy.
    std::string tail;
    Ticks ticks = ticks_;
    ticks.close(tail);
    ticks.flush(tail);
    writeOut(tail + "# final state\n" + final_);
}

void GameRecording::writeOut(const std::string& tail) {
    if (file_.isEmpty()) return;
    const std::string played =
        headWritten_ ? body_
                     : header_ + carried_ + scenario::writeCommand(scenario::seedCommand(seed_)) +
                           ranking_ + scenario::writeCommand(scenario::newCommand()) + body_;
    if (played.empty() && tail.empty()) return;
    // Unbuffered, so that a write cut short (a full disk) says so here. A file not yet written
    // to may be made again (it is removed when a write leaves it empty); one written to must be
    // the same file, or what follows would be a scenario's tail without its head.
    QFile out(file_);
    QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
    if (written_ > 0) mode |= QIODevice::ExistingOnly;
    if (!out.open(mode)) return failed(out.errorString());
    errno = 0;
    auto cutBack = [&] {
        const QString reason =
            errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : out.errorString();
        // Only whole writes stay: the last tail goes too, as it may be half overwritten.
        out.resize(written_);
        out.close();
        failed(reason);
    };
    // The last tail (a final state) goes first: the file never holds one before more play.
    if (out.size() != written_ && !out.resize(written_)) return cutBack();
    if (!out.seek(written_)) return cutBack();
    if (out.write(played.data(), static_cast<qint64>(played.size())) !=
        static_cast<qint64>(played.size()))
        return cutBack();
    if (!headWritten_) headBytes_ = static_cast<qint64>(played.size() - body_.size());
    written_ += static_cast<qint64>(played.size());
    headWritten_ = true;
    body_.clear();
    if (out.write(tail.data(), static_cast<qint64>(tail.size())) != static_cast<qint64>(tail.size()))
        return cutBack();
}

void GameRecording::failed(const QString& reason) {
    // The name taken at the start holds nothing yet: it goes rather than stay empty.
    if (QFileInfo(file_).isFile() && QFileInfo(file_).size() == 0) QFile::remove(file_);
    if (failed_) return;
    failed_ = true;
    recordFailure("cannot write the recording", file_, reason);
}

void RecordedGame::Form_KeyDown(int16_t code, int16_t shift) {
    recording_.key(game_, code);
    game_.Form_KeyDown(code, shift);
}

void RecordedGame::Form_KeyUp(int16_t code, int16_t shift) {
    recording_.release(game_);
    game_.Form_KeyUp(code, shift);
}

void RecordedGame::startOver() {
    recording_.restart(game_);
    game_.startOver();
}

void RecordedGame::chooseLevel(int level) {
    recording_.level(game_, level);
    game_.chooseLevel(level);
}

void RecordedGame::setSound(bool on) {
    recording_.sound(game_, on);
    game_.screen.SoundOn = on;
}

}  // namespace mirelo::windows
