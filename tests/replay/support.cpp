// Shared pieces of the replay tests: a scripted game played in the real game window and recorded,
// the recordings' checks with mirelo-sim, and a replay watched to its end.
#include "tests/replay/support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <sstream>

#include "tests/mainfrm/support.h"
#include "scenario/dump.h"
#include "windows/mainfrm_record.h"
#include "windows/mainfrm_replay.h"
#include "windows/rank.h"

namespace mirelo::replay_test {

using namespace core;

namespace {

constexpr int kSimTimeoutMs = 60000;
constexpr int kMaxTicks = 8000;
constexpr int kKeyEffectMs = 10000;
constexpr uint64_t kSeed = 127;
constexpr int kReplayTimeoutMs = 240000;

void trigger(windows::MainFrm& frm, windows::MenuGroup group, int index) {
    frm.menuItem(group, index)->trigger();
}

// Watches for a hi-score window in entry mode to be shown while it lives, and hands it to `act`
// once, just after it has opened.
class NameEntryWatch : public QObject {
public:
    explicit NameEntryWatch(std::function<void(windows::Rank&)> act) : act_(std::move(act)) {
        qApp->installEventFilter(this);
    }
    ~NameEntryWatch() override { qApp->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || seen_) return false;
        auto* rank = qobject_cast<windows::Rank*>(watched);
        if (!rank || !rank->entryMode()) return false;
        seen_ = true;
        QTimer::singleShot(0, this, [this, shown = QPointer<windows::Rank>(rank)] {
            if (shown) act_(*shown);
        });
        return false;
    }

private:
    std::function<void(windows::Rank&)> act_;
    bool seen_ = false;
};

}  // namespace

QString programPath() { return QStringLiteral(MIRELO_PROGRAM_PATH); }

QString writeFile(const QString& folder, const char* name, const char* text) {
    const QString path = QDir(folder).filePath(QString::fromUtf8(name));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    return path;
}

QPointer<windows::MainFrm> startHeldGame(app::App& app) {
    app.startGame();
    QPointer<windows::MainFrm> frm = app.gameWindow();
    // The script runs the ticks; the window's timer would put them wherever it fell.
    if (frm) frm->gameTimer().blockSignals(true);
    return frm;
}

void ticks(app::App& app, int n) {
    for (int i = 0; i < n; ++i) {
        const QPointer<windows::MainFrm> frm = app.gameWindow();
        if (!frm || frm->unloaded()) return;
        EXPECT_TRUE(test::tickThrough(*frm));
    }
}

QStringList recordingsIn(const QString& folder) {
    QStringList files = QDir(folder).entryList({QStringLiteral("*.scn")}, QDir::Files, QDir::Name);
    for (QString& f : files) f = QDir(folder).filePath(f);
    return files;
}

std::string readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

int verifyWithSim(const QString& file, QString* output) {
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(MIRELO_SIM_PATH), {QStringLiteral("--verify"), file});
    if (!sim.waitForFinished(kSimTimeoutMs)) return -1;
    *output = QString::fromUtf8(sim.readAll());
    return sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
}

std::string recordedFinalState(const std::string& recording) {
    const size_t at = recording.rfind("# final state\n");
    if (at == std::string::npos) return {};
    std::istringstream lines(recording.substr(at + 14));
    std::string out;
    for (std::string l; std::getline(lines, l);)
        out += (l.rfind("# ", 0) == 0 ? l.substr(2) : l) + '\n';
    return out;
}

std::string windowDump(const Game& game) {
    std::ostringstream out;
    scenario::writeDump(game, out, windows::nameAsText);
    return out.str();
}

PlayedGame playScriptedGame(app::App& app, const GameInput& input, int waitMs) {
    PlayedGame played;
    QPointer<windows::MainFrm> frm = startHeldGame(app);
    Game& game = app.game();
    played.recording = frm->recording().fileName();
    frm->seedRandom(kSeed);
    frm->setWaitMilliseconds(waitMs);
    const auto running = [&] { return frm && !frm->unloaded(); };
    const auto tick = [&](int n) {
        for (int i = 0; i < n && running(); ++i) EXPECT_TRUE(test::tickThrough(*frm));
    };

    // Before the first spawn of each new game: nothing here draws from the random source.
    tick(3);
    input.tap(*frm, QStringLiteral("Right"));
    input.tap(*frm, QStringLiteral("Right"));
    tick(2);
    trigger(*frm, windows::MenuGroup::mnu_1, 0);  // start over
    tick(2);
    input.holdDown(*frm);  // the tiles are still falling: the swap moves nothing
    {
        test::BoxAnswerer ok(QMessageBox::Ok);
        trigger(*frm, windows::MenuGroup::mnu_4, 5);
    }
    if (input.afterBox) input.afterBox(*frm);
    // A real key reaches the window a while after it is sent (later still on a busy machine):
    // each pause key's effect is waited for, or the ticks after it would run on the wrong side.
    input.pauseKey(*frm);
    pumpUntil([&] { return !running() || frm->paused(); }, kKeyEffectMs);
    played.sawPause = frm->paused() && !game.timerEnabled();
    tick(3);  // paused: nothing runs
    input.pauseKey(*frm);
    pumpUntil([&] { return !running() || !frm->paused(); }, kKeyEffectMs);
    trigger(*frm, windows::MenuGroup::mnu_2, 0);  // sound off
    tick(5);
    trigger(*frm, windows::MenuGroup::mnu_2, 0);  // and on

    // Keys inside the pauses of ticks: the first two blasts and the first caption. The pause is
    // held while they are typed, as on a slow machine.
    int64_t lastTick = -1;
    const QMetaObject::Connection insideWaits =
        QObject::connect(frm, &windows::MainFrm::pauseBegun, [&] {
            if (!running() || game.ticksRun() == lastTick) return;
            const bool caption = game.screen.msgLbl[0].visible;
            int& done = caption ? played.captionWaitsWithKeys : played.blastWaitsWithKeys;
            if (done >= (caption ? 1 : 2)) return;
            lastTick = game.ticksRun();
            frm->pauseTimer().stop();
            input.insideWait(*frm, caption);
            frm->pauseTimer().start();
            ++done;
        });
    NameEntryWatch name([&](windows::Rank& rank) {
        played.nameEntry = true;
        input.typeName(rank);
    });
    for (int n = 0; n < kMaxTicks && running(); ++n) tick(1);
    QObject::disconnect(insideWaits);
    pumpUntil([&] { return !QApplication::activeModalWidget(); }, 10000);
    test::settle();
    return played;
}

std::string checkScriptedRecording(const PlayedGame& played, const QString& folder) {
    EXPECT_TRUE(played.sawPause) << "the pause key did not pause";
    EXPECT_EQ(played.blastWaitsWithKeys, 2);
    EXPECT_EQ(played.captionWaitsWithKeys, 1);
    EXPECT_TRUE(played.nameEntry);
    EXPECT_TRUE(recordingsIn(folder) == QStringList{played.recording})
        << recordingsIn(folder).join(QLatin1Char(' ')).toStdString();
    QString out;
    EXPECT_EQ(verifyWithSim(played.recording, &out), 0) << out.toStdString();
    return readText(played.recording);
}

bool watchReplay(app::App& app, const QString& file,
                 const std::function<void(windows::Rank&)>& onNameEntry) {
    NameEntryWatch name([&](windows::Rank& rank) {
        if (onNameEntry) onNameEntry(rank);
        rank.closeButton()->click();
    });
    if (!app.startReplay(file)) return false;
    QPointer<windows::MainFrm> frm = app.gameWindow();
    if (!frm || !app.replay()) return false;
    frm->setWaitMilliseconds(1);
    app.replay()->setTickMilliseconds(1);
    app.replay()->setHeld(false);  // the first tick too
    pumpUntil([&] { return !frm || frm->unloaded() || app.replay()->finished(); },
              kReplayTimeoutMs);
    pumpUntil([&] { return !QApplication::activeModalWidget(); }, 10000);
    return true;
}

}  // namespace mirelo::replay_test
