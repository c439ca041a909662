// App: the hand-over between the title, game, hi-score and version windows, and the writes of
// the ranking when the program ends.
#include "app/app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <vector>

#include "platform/ranking_file.h"
#include "support.h"
#include "windows/frmver.h"
#include "windows/mainfrm.h"
#include "windows/rank.h"
#include "windows/splashform.h"

namespace mirelo::app {

using namespace core;
using namespace platform;
namespace {

using testing::BoxAnswerer;
using testing::ScratchFolder;

template <typename T>
int visibleCount() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<T*>(w) && w->isVisible()) ++n;
    return n;
}

// Keeps one ordinary window open, so that no test here ends the event loop by closing the last.
struct KeepAlive {
    KeepAlive() { window.show(); }
    QWidget window;
};

// Opens the name entry on `row`; it is open, modal and in entry mode when this returns.
windows::Rank* openEntry(App& app, int row) {
    app.openRankEntry(row, {});
    windows::Rank* entry = app.rankWindow();
    EXPECT_TRUE(entry && entry->isVisible() && entry->entryMode());
    EXPECT_EQ(QApplication::activeModalWidget(), entry);
    return entry;
}

QString labelText(QWidget* w, const QString& name) {
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<missing>");
}

// What RankIn does before the name entry: the new score goes into the table.
void enterScore(Game& game, int32_t score, int16_t level) {
    game.Score = score;
    game.Level = level;
    game.RankInPlace();
}

TEST(AppStart, TheTitleWindowComesUpWithTheRankingRead) {
    ScratchFolder folder;
    Ranking file{};
    file[0] = {"Top", 4200, 7};
    ASSERT_EQ(saveRankingFile(file, folder.file("Mirelo.Rnk")), 0);
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    ASSERT_NE(app.titleWindow(), nullptr);
    EXPECT_TRUE(app.titleWindow()->isVisible());
    EXPECT_EQ(app.game().ranking[0].Score, 4200);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(app.gameWindow(), nullptr);
}

TEST(AppStart, AMissingRankingFileShowsItsMessageAndTheTitleStillComesUp) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    EXPECT_TRUE(app.titleWindow()->isVisible());
    ASSERT_TRUE(answers.waitForTexts(1));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("エラー番号  53")));
}

TEST(AppGame, StartingTwiceLeavesOneGameWindow) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.setExitFunction([](int code) { ADD_FAILURE() << "the program ended with " << code; });
    app.start();
    QPushButton* start = app.titleWindow()->command1(windows::SplashForm::kStart);
    QTest::mouseClick(start, Qt::LeftButton);
    windows::MainFrm* first = app.gameWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(app.game().timerEnabled());
    app.game().setTimerEnabled(false);  // as a pause from the game menu would
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(app.gameWindow(), first);
    EXPECT_EQ(visibleCount<windows::MainFrm>(), 1);
    EXPECT_TRUE(app.game().timerEnabled()) << "a second start resumes the game";
    EXPECT_TRUE(app.titleWindow()->isVisible()) << "the title window stays open behind it";
}

TEST(AppGame, EndWhileTheGameRunsClosesOnlyTheTitleWindowAndWritesTheRanking) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.setExitFunction([](int code) { ADD_FAILURE() << "the program ended with " << code; });
    app.start();
    app.startGame();
    app.game().ranking[3] = {"Mid", 40, 1};
    QTest::mouseClick(app.titleWindow()->command1(windows::SplashForm::kEnd), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.titleWindow(), nullptr);
    ASSERT_NE(app.gameWindow(), nullptr);
    EXPECT_TRUE(app.gameWindow()->isVisible());
    Ranking back{};
    ASSERT_EQ(loadRankingFile(back, folder.file("Mirelo.Rnk")), 0);
    EXPECT_EQ(back[3].Name, "Mid");
    // The name entry after that game has no title window to sit on.
    app.game().ranking[0].Score = 1;
    QTest::keyClick(openEntry(app, 0)->nameBox(), Qt::Key_Return);
    EXPECT_EQ(app.game().ranking[0].Name, "Youre Name");
}

TEST(AppGame, TheTitleWindowIsActiveAgainAfterTheGameAndTheNameEntry) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    app.startGame();
    windows::MainFrm* game = app.gameWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(game));
    EXPECT_FALSE(app.titleWindow()->animating());
    game->unloadGameWindow();  // the game ends without a ranking entry
    QTRY_VERIFY_WITH_TIMEOUT(app.titleWindow()->isActiveWindow(), 2000);
    EXPECT_TRUE(app.titleWindow()->animating());

    QTest::keyClick(openEntry(app, 4)->nameBox(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(app.titleWindow()->isActiveWindow(), 2000);
    EXPECT_TRUE(app.titleWindow()->animating());
}

TEST(AppGame, TheLetterTurnsAgainAfterAModalViewWithoutAReportedFocusChange) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    // The missing file's message, over the title window once it is on the screen.
    ASSERT_TRUE(answers.waitForTexts(1));
    ASSERT_TRUE(answers.waitAnswered());
    windows::SplashForm* title = app.titleWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(title));
    ASSERT_TRUE(title->animating());
    app.showRankModal();
    windows::Rank* view = app.rankWindow();
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), view);
    QSignalSpy focus(qGuiApp, &QGuiApplication::focusWindowChanged);
    if (title->animating()) {
        ASSERT_TRUE(focus.wait(2000));
    }
    EXPECT_FALSE(title->animating()) << "the modal view stops the letter";
    // From here the system reports no focus change, as when the focus had already landed on
    // the title window while the view blocked it.
    QObject::disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, title, nullptr);
    view->close();
    EXPECT_TRUE(title->animating());
}

TEST(AppRank, RankInWhileTheViewIsOpenEndsInEntryModeOnTheNewRow) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    Ranking& ranking = app.game().ranking;
    ranking[0] = {"A", 900, 5};
    ranking[1] = {"B", 500, 4};
    ranking[2] = {"C", 100, 2};
    app.showRankView();
    QPointer<windows::Rank> view = app.rankWindow();
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isModal());
    EXPECT_EQ(labelText(view, "ScoreLbl_1"), "500");

    enterScore(app.game(), 600, 3);  // goes to row 1, B moves down
    windows::Rank* entry = openEntry(app, 1);
    EXPECT_NE(entry, view.data());
    EXPECT_TRUE(view.isNull() || !view->isVisible());
    EXPECT_EQ(entry->nameRow(), 1);
    EXPECT_EQ(labelText(entry, "ScoreLbl_1"), "600");
    EXPECT_EQ(labelText(entry, "LevelLbl_1"), "3");
    EXPECT_EQ(labelText(entry, "NameLbl_1"), "B");  // the previous occupant's
    EXPECT_EQ(labelText(entry, "ScoreLbl_2"), "500");
    EXPECT_EQ(visibleCount<windows::Rank>(), 1);
    QTest::keyClicks(entry->nameBox(), "Neo");
    QTest::keyClick(entry->nameBox(), Qt::Key_Return);
    EXPECT_EQ(ranking[1].Name, "Neo");
    EXPECT_EQ(ranking[2].Name, "B");
    EXPECT_EQ(visibleCount<windows::Rank>(), 0);
}

TEST(AppRank, RankInUnderTheTitleWindowsModalView) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    // A game tick ending the game while the title window's view is open.
    app.showRankModal();
    ASSERT_FALSE(app.rankWindow()->entryMode());
    enterScore(app.game(), 10, 1);
    windows::Rank* entry = openEntry(app, 0);
    EXPECT_EQ(entry->nameRow(), 0);
    EXPECT_EQ(visibleCount<windows::Rank>(), 1);
    QTest::mouseClick(entry->closeButton(), Qt::LeftButton);
    EXPECT_EQ(app.game().ranking[0].Name, "Youre Name");
    EXPECT_EQ(app.game().ranking[0].Score, 10);
    EXPECT_EQ(visibleCount<windows::Rank>(), 0);
}

TEST(AppRank, TheViewShownAgainIsOneWindowAndTheModalRequestReopensIt) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    app.showRankView();
    windows::Rank* view = app.rankWindow();
    app.showRankView();
    EXPECT_EQ(app.rankWindow(), view);
    EXPECT_EQ(visibleCount<windows::Rank>(), 1);
    app.showRankModal();
    EXPECT_EQ(QApplication::activeModalWidget(), app.rankWindow());
    EXPECT_EQ(visibleCount<windows::Rank>(), 1);
    app.rankWindow()->close();
    EXPECT_EQ(visibleCount<windows::Rank>(), 0);
}

TEST(AppVersion, ShownTwiceIsOneWindow) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    app.showVersion();
    windows::FrmVer* first = app.versionWindow();
    ASSERT_NE(first, nullptr);
    app.showVersion();
    EXPECT_EQ(app.versionWindow(), first);
    EXPECT_EQ(visibleCount<windows::FrmVer>(), 1);
    QTest::mouseClick(app.titleWindow()->image1(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(visibleCount<windows::FrmVer>(), 1);
}

// The press on the title window closes the version window as the title takes the focus, before
// any focus change is reported; the click that follows may ask for a new one.
TEST(AppVersion, APressOnTheTitleWindowClosesItAndItsClickMayOpenANewOne) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    windows::SplashForm* title = app.titleWindow();
    const struct {
        const char* what;
        QWidget* target;
        QPoint at;
        bool reopens;
    } rows[] = {
        {"background", title, QPoint(20, 20), false},
        {"logo", title->image1(), QPoint(3, 3), true},
        {"version button", title->command1(windows::SplashForm::kVersion), QPoint(5, 5), true},
        {"hi-score button's press", nullptr, QPoint(), false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        app.showVersion();
        QPointer<windows::FrmVer> before = app.versionWindow();
        ASSERT_TRUE(before && before->isVisible());
        if (r.target) {
            QTest::mousePress(r.target, Qt::LeftButton, {}, r.at);
            EXPECT_FALSE(before->isVisible()) << "closed at the press";
            QTest::mouseRelease(r.target, Qt::LeftButton, {}, r.at);
        } else {
            // Pressed and dragged away: no click, the window stays closed.
            QPushButton* button = title->command1(windows::SplashForm::kHiScore);
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_FALSE(before->isVisible());
            QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(20, 20));
        }
        EXPECT_EQ(visibleCount<windows::FrmVer>(), r.reopens ? 1 : 0);
        if (r.reopens) {
            EXPECT_NE(app.versionWindow(), before.data());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(before.isNull());
    }
}

// A program started on a scratch folder of its own, its message boxes answered, whose end is
// noted (the exit codes it asked for) instead of taken.
struct EndingRun {
    EndingRun() {
        app.setExitFunction([this](int code) { exits.push_back(code); });
        app.start();
    }
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    std::vector<int> exits;
};

TEST(AppEnd, TheEndItemWritesTheRankingThenEndsAtOnce) {
    EndingRun run;
    auto& [folder, keep, answers, app, exits] = run;
    app.game().ranking[0] = {"Kept", 321, 2};
    app.endProgram();
    ASSERT_EQ(exits, std::vector<int>{0});
    Ranking back{};
    ASSERT_EQ(loadRankingFile(back, folder.file("Mirelo.Rnk")), 0);
    EXPECT_EQ(back[0].Name, "Kept");
    // Nothing afterwards writes again: not the title window's close, not the end of the loop.
    QFile::remove(folder.file("Mirelo.Rnk"));
    app.game().ranking[0].Name = "Changed";
    app.titleWindow()->close();
    app.finish();
    EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));
}

// Opens the name entry on `row`, types `name` into it and closes it with Enter.
void enterName(App& app, int row, const QString& name) {
    windows::Rank* r = openEntry(app, row);
    if (!r) return;
    r->nameBox()->clear();
    QTest::keyClicks(r->nameBox(), name);
    QTest::keyClick(r->nameBox(), Qt::Key_Return);
}

Ranking fileTable(const ScratchFolder& folder) {
    Ranking back{};
    EXPECT_EQ(loadRankingFile(back, folder.file("Mirelo.Rnk")), 0);
    return back;
}

TEST(AppEnd, AStoredNameEntryIsWrittenAtOnce) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    enterScore(app.game(), 77, 1);
    enterName(app, 0, QStringLiteral("Now"));
    Ranking back = fileTable(folder);
    EXPECT_EQ(back[0].Name, "Now");
    EXPECT_EQ(back[0].Score, 77);
    // After the title window has closed as well.
    app.titleWindow()->close();
    enterScore(app.game(), 88, 2);
    enterName(app, 0, QStringLiteral("Late"));
    back = fileTable(folder);
    EXPECT_EQ(back[0].Name, "Late");
    EXPECT_EQ(back[1].Name, "Now");
    // Nothing is left for the end to write.
    ASSERT_TRUE(QFile::remove(folder.file("Mirelo.Rnk")));
    app.finish();
    EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));
}

// What another copy (or anything else) wrote into the file while this one ran stays, whichever
// way this copy writes: a name entry, the title window's close, the end.
TEST(AppEnd, EveryWriteKeepsWhatTheFileGotMeanwhile) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    Ranking other{};
    other[0] = {"Other", 500, 4};
    App app;
    app.start();
    ASSERT_EQ(saveRankingFile(other, folder.file("Mirelo.Rnk")), 0);
    enterScore(app.game(), 300, 2);
    enterName(app, 0, QStringLiteral("Mine"));
    Ranking back = fileTable(folder);
    EXPECT_EQ(back[0].Name, "Other");
    EXPECT_EQ(back[1].Name, "Mine");
    EXPECT_EQ(back[1].Score, 300);
    EXPECT_EQ(app.game().ranking[0].Name, "Other") << "the table shows what was written";

    other = back;
    placeInRanking(other, 900, 9);
    other[0].Name = "Best";
    ASSERT_EQ(saveRankingFile(other, folder.file("Mirelo.Rnk")), 0);
    app.titleWindow()->close();
    back = fileTable(folder);
    EXPECT_EQ(back[0].Name, "Best");
    EXPECT_EQ(back[1].Name, "Other");
    EXPECT_EQ(back[2].Name, "Mine");
}

// A real SIGTERM while the player is still typing a name: what was typed is stored and written,
// then the program ends by the signal.
TEST(AppEnd, ASignalDuringANameEntryStoresWhatWasTypedAndEnds) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        EndingRun run;
        auto& [folder, keep, answers, app, exits] = run;
        ASSERT_TRUE(answers.waitForTexts(1));  // the missing file
        ASSERT_TRUE(answers.waitAnswered());
        enterScore(app.game(), 600, 3);
        windows::Rank* entry = openEntry(app, 0);
        ASSERT_TRUE(entry);
        entry->nameBox()->clear();
        QTest::keyClicks(entry->nameBox(), "Hal");
        // Sent once the name has been typed, while the entry is still open; the program's end
        // comes through its event loop.
        QEventLoop ended;
        app.setExitFunction([&](int code) {
            exits.push_back(code);
            ended.quit();
        });
        QTimer::singleShot(10000, &ended, &QEventLoop::quit);
        ::raise(signal);
        ended.exec();
        ASSERT_EQ(exits, std::vector<int>{128 + signal});
        const Ranking back = fileTable(folder);
        EXPECT_EQ(back[0].Name, "Hal");
        EXPECT_EQ(back[0].Score, 600);
        EXPECT_EQ(answers.texts().size(), 1);  // only the missing file at the start
        // Nothing writes after that.
        ASSERT_TRUE(QFile::remove(folder.file("Mirelo.Rnk")));
        app.titleWindow()->close();
        app.finish();
        EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));
    }
}

// A game window's stand-in that plays no pause by itself: the test ends each one.
struct StillHost : Host {
    double random() override { return 0.5; }
    void playSound(int) override {}
    void unloadGameWindow() override {}
    void openNameEntry(int) override { ++entries; }
    int entries = 0;
};

// The program ending while a lost game's last caption is up (before the name entry opens) keeps
// its score, entered as an entry confirmed at once: the end item, a signal, the display going.
TEST(AppEnd, EndingInsideALostGamesLastCaptionKeepsItsScore) {
    enum class Way { EndItem, Signal, DisplayGone };
    const struct {
        Way way;
        const char* caption;
    } cases[] = {
        {Way::EndItem, "Game Over"}, {Way::Signal, "Game Over"}, {Way::DisplayGone, "Game Over"},
        {Way::EndItem, "You lose"},  {Way::Signal, "You lose"},  {Way::DisplayGone, "You lose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(static_cast<int>(c.way)));
        EndingRun run;
        auto& [folder, keep, answers, app, exits] = run;
        Game& game = app.game();
        game.ranking[0] = {"Top", 5000, 9};
        StillHost host;
        game.loadWindow(host);
        for (Sprite& sprite : game.screen.Spright) sprite.visible = false;  // as the window loads
        game.clearBoard();
        game.Chance = 0;
        game.Score = 1140;
        game.Level = 3;
        ASSERT_TRUE(game.placeTile(0, 0, 5, true));
        ASSERT_TRUE(game.placeTile(1, 0, 6, false));
        game.setTimerEnabled(true);
        game.Timer1_Timer();
        while (game.paused() && game.screen.msgLbl[0].text != c.caption) game.resume();
        ASSERT_TRUE(game.paused());
        switch (c.way) {
            case Way::EndItem: app.endProgram(); break;
            case Way::Signal: app.endOnSignal(SIGTERM); break;
            case Way::DisplayGone: app.finish(); break;
        }
        EXPECT_EQ(host.entries, 0) << "no name entry opens as the program ends";
        const Ranking back = fileTable(folder);
        EXPECT_EQ(back[0].Name, "Top");
        EXPECT_EQ(back[1].Name, windows::Rank::openingName().toStdString());
        EXPECT_EQ(back[1].Score, 1140);
        EXPECT_EQ(back[1].Level, 3);
        EXPECT_EQ(app.game().ranking[1].Score, 1140) << "placed once";
        EXPECT_EQ(app.game().ranking[2].Score, 0) << "placed once";
    }
}

TEST(AppEnd, WithRankingWritesOffNothingIsWritten) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.setRankingWritesEnabled(false);
    app.setExitFunction([](int) {});
    app.start();
    enterScore(app.game(), 77, 1);
    enterName(app, 0, QStringLiteral("Kept"));
    EXPECT_EQ(app.game().ranking[0].Name, "Kept");
    app.titleWindow()->close();
    app.finish();
    app.endOnSignal(SIGTERM);
    EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST(AppEnd, NothingChangedSinceTheTitlesWriteMeansNoSecondWrite) {
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    app.titleWindow()->close();
    ASSERT_TRUE(QFile::remove(folder.file("Mirelo.Rnk")));
    app.finish();
    EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));
}

TEST(AppEnd, AFailingWriteShowsItsMessageOnce) {
    ScratchFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("Mirelo.Rnk"));  // neither readable nor replaceable
    KeepAlive keep;
    BoxAnswerer answers;
    App app;
    app.start();
    ASSERT_TRUE(answers.waitForTexts(1));
    const qsizetype afterLoad = answers.texts().size();
    EXPECT_EQ(afterLoad, 1);
    app.titleWindow()->close();
    EXPECT_EQ(answers.texts().size(), afterLoad + 1);
    app.finish();
    EXPECT_EQ(answers.texts().size(), afterLoad + 1) << "the same table is not written twice";
}

TEST(AppEnd, WithoutTheTitlesWriteTheEndWritesOnlyAChangedTable) {
    // The program ended through its last window while the title window never closed.
    ScratchFolder folder;
    KeepAlive keep;
    BoxAnswerer answers;
    {
        App app;
        app.start();
        app.finish();
        EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));
    }
    App app;
    app.start();
    app.game().ranking[2] = {"Changed", 5, 1};
    app.finish();
    EXPECT_EQ(fileTable(folder)[2].Name, "Changed");
}

}  // namespace
}  // namespace mirelo::app
