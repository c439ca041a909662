// Moving about in a replay (offscreen): the board reached by seeking is, pixel for pixel, the
// board a straight replay shows at that moment, forward and back; the steps and stops land
// where they say; sound is heard at 1x only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "platform/ranking_file.h"
#include "tests/dialogs/support.h"
#include "tests/replay/support.h"
#include "windows/mainfrm_replay.h"

namespace mirelo::replay_test {

using namespace core;

namespace {

using windows::GameReplay;

// The board as the window has it on the screen: what the repaints handed so far have drawn
// (the repaints still waiting are done first), not a fresh drawing of the game.
QImage board(windows::MainFrm& frm) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QRect area(frm.view()->mapTo(&frm, QPoint(0, 0)), frm.view()->size());
    return frm.screen()->grabWindow(frm.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage();
}

QStringList keptRecordings() {
    const QDir dir(QStringLiteral(MIRELO_SCENARIO_DIR "/recordings"));
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("*.scn")}, QDir::Files))
        files << dir.filePath(name);
    return files;
}

std::vector<std::string> keptRecordingNames() {
    std::vector<std::string> names;
    for (const QString& file : keptRecordings()) names.push_back(file.toStdString());
    return names;
}

class SeekEveryRecording : public ::testing::TestWithParam<std::string> {};

// 20 moments of the recording, drawn with a fixed seed, are seen in a straight replay (as fast
// as the events come); then each is sought in a shuffled order, so some are reached forward from
// where the replay stands and some back (from the start), and the board must be the same.
TEST_P(SeekEveryRecording, TheBoardReachedBySeekingIsTheStraightReplays) {
    testing::ScratchFolder cwd;
    app::App app;
    ASSERT_TRUE(app.startReplay(QString::fromStdString(GetParam())));
    QPointer<windows::MainFrm> frm = app.gameWindow();
    GameReplay* replay = app.replay();
    ASSERT_TRUE(frm && replay);
    replay->setHeld(true);
    frm->setWaitMilliseconds(0);
    replay->setTickMilliseconds(0);
    const size_t count = replay->moments().size();
    ASSERT_GT(count, 1u);

    std::mt19937 random(20270104);
    std::vector<size_t> picks;
    std::uniform_int_distribution<size_t> any(0, count - 1);
    for (int k = 0; k < 20; ++k) picks.push_back(any(random));
    picks.push_back(count - 1);  // the end, and the start, are positions too
    picks.push_back(0);

    pumpFor(100);  // the window on the screen, painted
    std::map<size_t, QImage> seen;
    seen[0] = board(*frm);
    const auto watch = QObject::connect(replay, &GameReplay::moved, [&](size_t at) {
        if (std::find(picks.begin(), picks.end(), at) == picks.end()) return;
        seen[at] = board(*frm);
        // Held at the last one wanted: the game's end must not take the window away.
        if (seen.size() == std::set<size_t>(picks.begin(), picks.end()).size())
            replay->setHeld(true);
    });
    replay->setHeld(false);
    ASSERT_TRUE(pumpUntil(
        [&] { return seen.size() == std::set<size_t>(picks.begin(), picks.end()).size(); },
        120000));
    ASSERT_TRUE(frm && !frm->unloaded());
    QObject::disconnect(watch);

    std::shuffle(picks.begin(), picks.end(), random);
    int forward = 0, back = 0;
    for (const size_t m : picks) {
        SCOPED_TRACE(::testing::Message() << "moment " << m << " of " << count);
        (m > replay->position() ? forward : back) += 1;
        replay->seekTo(m);
        ASSERT_EQ(replay->position(), m);
        EXPECT_TRUE(board(*frm) == seen.at(m));
    }
    EXPECT_GT(forward, 3);
    EXPECT_GT(back, 3);
    // Closed outside a tick: a close inside the last caption would run on to the game's end
    // and its name entry.
    replay->toStart();
    frm->close();
}

INSTANTIATE_TEST_SUITE_P(Kept, SeekEveryRecording, ::testing::ValuesIn(keptRecordingNames()),
                         [](const auto& info) {
                             return QFileInfo(QString::fromStdString(info.param))
                                 .baseName()
                                 .toStdString();
                         });

// The steps over a recording with a special, a coin and a caption: a tick on and back lands
// after a tick, never inside a pause; a stop on and back at the first pause of each event; the
// start and the end; the speed held to 1/4x..16x.
TEST(ReplaySteps, StepsAndStopsLandWhereTheySay) {
    const QString file =
        keptRecordings().filter(QStringLiteral("level9_real_keys_default_name.scn")).value(0);
    ASSERT_FALSE(file.isEmpty());
    testing::ScratchFolder cwd;
    app::App app;
    ASSERT_TRUE(app.startReplay(file));
    QPointer<windows::MainFrm> frm = app.gameWindow();
    GameReplay* replay = app.replay();
    ASSERT_TRUE(frm && replay);
    const std::vector<windows::ReplayMoment>& moments = replay->moments();

    replay->stepTick(1);
    EXPECT_TRUE(replay->held()) << "a step holds the replay";
    EXPECT_TRUE(frm->paused()) << "with the pause item's mark";
    EXPECT_EQ(moments[replay->position()].tick, 1);
    EXPECT_FALSE(moments[replay->position()].pause);

    int stops = 0;
    for (size_t before = replay->position();; before = replay->position()) {
        replay->stepStop(1);
        if (replay->position() == before) break;
        ++stops;
        const windows::ReplayMoment& here = moments[replay->position()];
        EXPECT_TRUE(here.pause && here.stop);
        EXPECT_TRUE(app.game().paused());
        // Nothing between the last place and here stops.
        for (size_t m = before + 1; m < replay->position(); ++m) EXPECT_FALSE(moments[m].stop);
        if (stops == 3) {
            const size_t at = replay->position();
            replay->stepTick(1);
            EXPECT_FALSE(moments[replay->position()].pause);
            EXPECT_EQ(moments[replay->position()].tick, moments[at].tick) << "the end of that tick";
            replay->stepTick(-1);
            EXPECT_EQ(moments[replay->position()].tick, moments[at].tick - 1);
            replay->stepStop(-1);
            EXPECT_LT(replay->position(), at);
            replay->stepStop(1);
            EXPECT_EQ(replay->position(), at);
        }
    }
    EXPECT_EQ(stops, std::count_if(moments.begin(), moments.end(),
                                   [](const windows::ReplayMoment& m) { return m.stop; }));
    EXPECT_GT(stops, 3);
    replay->toStart();
    EXPECT_EQ(replay->position(), 0u);
    replay->toEnd();
    EXPECT_EQ(replay->position(), moments.size() - 1);
    replay->seekToTick(100);
    EXPECT_EQ(moments[replay->position()].tick, 100);
    EXPECT_FALSE(moments[replay->position()].pause);

    for (int k = 0; k < 10; ++k) replay->setSpeed(replay->speed() + 1);
    EXPECT_EQ(replay->speed(), 4);
    EXPECT_FALSE(replay->soundAllowed());
    for (int k = 0; k < 10; ++k) replay->setSpeed(replay->speed() - 1);
    EXPECT_EQ(replay->speed(), -2);
    EXPECT_FALSE(replay->soundAllowed());
    replay->setSpeed(0);
    EXPECT_TRUE(replay->soundAllowed());
    // Closed outside a tick: a close inside the last caption would run on to the game's end
    // and its name entry.
    replay->toStart();
    frm->close();
}

}  // namespace
}  // namespace mirelo::replay_test

namespace mirelo::replay_test {
namespace {

// Picks `file` in the file dialog the recording item opens.
bool pickInDialog(windows::MainFrm& frm, const QString& file) {
    frm.menuItem(windows::MenuGroup::mnu_2, 5)->trigger();
    QFileDialog* dialog = nullptr;
    pumpUntil(
        [&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); },
        5000);
    if (!dialog) return false;
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->selectFile(file);
    QMetaObject::invokeMethod(dialog, "accept");
    return true;
}

// From the game window's menu: a bad file is refused with the message --replay gives and the
// game stays; a good one is watched in place of the game, and closing it gives a normal game
// window back, with the ranking as it was before the replay.
TEST(FromTheMenu, ARecordingIsWatchedAndANormalGameFollows) {
    testing::ScratchFolder cwd;
    ASSERT_EQ(platform::saveRankingFile(Ranking{}, cwd.file(QStringLiteral("Mirelo.Rnk"))), 0);
    QTemporaryDir dir;
    const QString bad = writeFile(dir.path(), "bad.scn", "seed 1\ntick 3\nkey left\n");
    const QString good = writeFile(dir.path(), "good.scn",
                                   "rank 0 99999 9 Someone\nseed 5\nlevel 9\ntick 50\n");
    app::App app;
    app.start();
    QPointer<windows::MainFrm> game = startHeldGame(app);
    ASSERT_TRUE(game);
    const Ranking before = app.game().ranking;
    {
        testing::BoxAnswerer answerer;
        ASSERT_TRUE(pickInDialog(*game, bad));
        ASSERT_TRUE(answerer.waitForTexts(1));
        EXPECT_TRUE(answerer.texts().front().contains(QStringLiteral("line 3: ")))
            << answerer.texts().front().toStdString();
        EXPECT_EQ(app.gameWindow(), game.data());
        EXPECT_EQ(app.replay(), nullptr);
    }
    ASSERT_TRUE(pickInDialog(*game, good));
    ASSERT_TRUE(pumpUntil([&] { return app.replay() != nullptr; }, 5000));
    QPointer<windows::MainFrm> watched = app.gameWindow();
    ASSERT_TRUE(watched && app.replay());
    EXPECT_FALSE(game) << "the game in play has ended";
    watched->setWaitMilliseconds(1);
    app.replay()->setTickMilliseconds(1);
    ASSERT_TRUE(pumpUntil([&] { return app.replay()->finished(); }, 20000));
    EXPECT_EQ(app.game().ranking[0].Score, 99999);
    watched->close();
    ASSERT_TRUE(pumpUntil([&] { return app.gameWindow() && app.gameWindow() != watched; }, 5000));
    EXPECT_EQ(app.replay(), nullptr);
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(app.game().ranking[k].Score, before[k].Score);
        EXPECT_EQ(app.game().ranking[k].Name, before[k].Name);
    }
    EXPECT_TRUE(app.gameWindow()->menuItem(windows::MenuGroup::mnu_2, 5)->isEnabled());
    app.gameWindow()->close();
}

}  // namespace
}  // namespace mirelo::replay_test
