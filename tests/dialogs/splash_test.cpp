// The title window: layout, buttons and keys, the letter animation and its activation rules,
// and the ranking read at load and written at close.
#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "platform/ranking_file.h"
#include "platform/resources.h"
#include "support.h"
#include "windows/frmver.h"
#include "windows/splashform.h"
#include "windows/twips.h"

namespace mirelo::windows {

using namespace core;
namespace {

using testing::BoxAnswerer;
using testing::ScratchFolder;

// Both picture helpers convert to the same format, because QImage equality can fail on a
// difference in storage format even when the visible pixels agree.
QImage shown(const QLabel* label) {
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage bitmap(int number) {
    return platform::loadBitmapResource(number).convertToFormat(QImage::Format_ARGB32);
}

TEST(SplashLayout, WindowAndElements) {
    // The table is declared before the form because load() fills it through the form. Locals are
    // destroyed in reverse order, so the table outlives its user.
    Ranking ranking{};
    SplashForm splash(ranking);
    EXPECT_EQ(splash.size(), QSize(452, 265));  // 6780 x 3975 twips
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Mirelo Ver1.00"));
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(splash.image1()->geometry(), pxRect(960, 960, 4995, 1665));
    EXPECT_EQ(splash.imgC()->geometry(), pxRect(2400, 1200, 900, 1200));
    EXPECT_EQ(shown(splash.image1()),
              platform::titleLogoPicture().convertToFormat(QImage::Format_ARGB32));
    // Picture 21 is also what frame 1 shows (20 + 1), while a new form reports frame 0. The first
    // tick therefore changes the number but not the picture.
    EXPECT_EQ(shown(splash.imgC()), bitmap(21));
    // The letter lies in front of the logo.
    EXPECT_GT(splash.children().indexOf(splash.imgC()), splash.children().indexOf(splash.image1()));
    QLabel* notice = splash.label1();
    EXPECT_EQ(notice->pos(), pxPoint(1680, 2640));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("Mirelo developers")));
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor(192, 192, 255));
    EXPECT_EQ(notice->font().pixelSize(), 16);
    // The label takes exactly the size its text asks for, so a changed text or font must resize it
    // too.
    EXPECT_EQ(notice->size(), notice->sizeHint());
}

TEST(SplashLayout, ButtonsCaptionsPlaces) {
    struct Row {
        int index;
        const char* caption;
        int left, top, width, height;
    };
    // Places are in twips, and the index is the argument of command1(), not the position from left
    // to right. Start ends at 2280 + 2175 = 4455 while help begins at 4440: 15 twips, the one
    // pixel by which neighbours overlap.
    const Row rows[] = {
        {0, "ゲーム スタート", 2280, 3480, 2175, 375}, {1, "End", 5520, 3480, 1095, 375},
        {2, "ハイスコア", 120, 3480, 1095, 375},       {3, "バージョン", 1200, 3480, 1095, 375},
        {4, "ヘルプ", 4440, 3480, 1095, 375},
    };
    Ranking ranking{};
    SplashForm splash(ranking);
    for (const Row& r : rows) {
        QPushButton* b = splash.command1(r.index);
        // A fatal check, since the lines below use the pointer.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(b->geometry(), pxRect(r.left, r.top, r.width, r.height)) << r.index;
    }
    // Neighbours overlap by a pixel; front to back: End, help, start, version, hi-score.
    const int frontToBack[] = {SplashForm::kEnd, SplashForm::kHelp, SplashForm::kStart,
                               SplashForm::kVersion, SplashForm::kHiScore};
    const QObjectList& stack = splash.children();  // back to front
    // Four comparisons of adjacent entries settle the whole stacking order. Each button covers the
    // edge of its left neighbour, so a changed creation or raise order would move the visible
    // seams.
    for (int i = 0; i + 1 < 5; ++i)
        EXPECT_GT(stack.indexOf(splash.command1(frontToBack[i])),
                  stack.indexOf(splash.command1(frontToBack[i + 1])))
            << frontToBack[i] << " in front of " << frontToBack[i + 1];
}

TEST(SplashLayout, GreyEdgeLines) {
    Ranking ranking{};
    SplashForm splash(ranking);
    // grab() renders the form without showing it, so the lines are checked as painted, independent
    // of the screen.
    const QImage img = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor grey(192, 192, 192);
    EXPECT_EQ(QColor(img.pixel(200, 0)), grey);    // top
    // 3960 / 15 = 264 is the last of the 265 rows. On the right, 6770 / 15 = 451.3 gives column
    // 451, the last of 452.
    EXPECT_EQ(QColor(img.pixel(200, 264)), grey);  // bottom, 3960 twips
    EXPECT_EQ(QColor(img.pixel(0, 100)), grey);    // left
    EXPECT_EQ(QColor(img.pixel(451, 100)), grey);  // right, 6770 twips
    // This point lies clear of the edge lines and of the logo, which begins at 960 / 15 = 64
    // pixels, so it shows the bare background.
    EXPECT_EQ(QColor(img.pixel(30, 30)), QColor(0, 0, 0));
}

TEST(SplashKeys, TabOrderAndEnterStartsAtOnce) {
    Ranking ranking{};
    SplashForm splash(ranking);
    QSignalSpy start(&splash, &SplashForm::startRequested);
    splash.show();
    splash.activateWindow();
    // Without an active window focusWidget() can be null, and the key clicks below would have no
    // receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&splash));
    // The sixth entry repeats Start to prove that Tab wraps round. It also leaves the focus there
    // for the Return key.
    const int order[] = {SplashForm::kStart,   SplashForm::kHelp,    SplashForm::kEnd,
                         SplashForm::kHiScore, SplashForm::kVersion, SplashForm::kStart};
    EXPECT_EQ(QApplication::focusWidget(), splash.command1(SplashForm::kStart));
    for (int i = 1; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), splash.command1(order[i])) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The spy has listened since before the window was shown, so a count of one also proves that
    // tabbing past the buttons started nothing. No event loop runs after the key, so the signal
    // must come directly from it.
    EXPECT_EQ(start.count(), 1);
}

TEST(SplashClicks, ButtonsAndPicturesAskForTheirWindows) {
    Ranking ranking{};
    SplashForm splash(ranking);
    QSignalSpy start(&splash, &SplashForm::startRequested);
    QSignalSpy rank(&splash, &SplashForm::hiScoreRequested);
    QSignalSpy version(&splash, &SplashForm::versionRequested);
    QSignalSpy help(&splash, &SplashForm::helpRequested);
    splash.show();
    QTest::mouseClick(splash.command1(SplashForm::kStart), Qt::LeftButton);
    QTest::mouseClick(splash.command1(SplashForm::kHiScore), Qt::LeftButton);
    QTest::mouseClick(splash.command1(SplashForm::kVersion), Qt::LeftButton);
    QTest::mouseClick(splash.command1(SplashForm::kHelp), Qt::LeftButton);
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(rank.count(), 1);
    EXPECT_EQ(version.count(), 1);
    EXPECT_EQ(help.count(), 1);
    QTest::mouseClick(splash.image1(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(splash.imgC(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(splash.label1(), Qt::LeftButton, {}, QPoint(5, 5));
    // One click on the version button plus one each on the logo, the letter and the notice makes
    // four.
    EXPECT_EQ(version.count(), 4);
    EXPECT_TRUE(splash.isVisible());
}

TEST(SplashAnimation, FramesRunOneToEightAndWrap) {
    Ranking ranking{};
    SplashForm splash(ranking);
    EXPECT_EQ(splash.frame(), 0);
    EXPECT_TRUE(splash.animating());  // enabled at start
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
    for (int f : expected) {
        // The tick is called by hand and no event loop runs here, so the timer cannot add frames
        // of its own. After 8 comes 1: frame 0 belongs to the time before the first tick.
        splash.advanceLetter();
        EXPECT_EQ(splash.frame(), f);
        EXPECT_EQ(shown(splash.imgC()), bitmap(20 + f)) << "frame " << f;
    }
}

TEST(SplashAnimation, ActivationAmongTheProgramsWindowsOnly) {
    Ranking ranking{};
    SplashForm splash(ranking);
    QWidget other;
    splash.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // The rule alone: the real focus changes of this test's own windows stay out of it.
    QObject::disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, &splash, nullptr);
    // The handles are taken after both windows are exposed, because windowHandle() is null until a
    // native window exists, and null here means that another program has the focus.
    QWindow* self = splash.windowHandle();
    QWindow* another = other.windowHandle();
    // Starts the table from a known state, with the form holding the focus.
    splash.focusWindowChanged(self);
    // A null focus keeps the previous state: after self the animation stays enabled, after another
    // it stays disabled. The steps depend on their order for this reason.
    struct Step {
        QWindow* focus;
        bool running;
    };
    // nullptr: the program itself lost the focus to another program.
    const Step steps[] = {{nullptr, true},  {self, true}, {another, false}, {nullptr, false},
                          {another, false}, {self, true}, {nullptr, true},  {self, true},
                          {another, false}, {self, true}};
    // Read only now, since the waits above ran the event loop and the timer may already have moved
    // the letter.
    int frame = splash.frame();
    for (const Step& s : steps) {
        splash.focusWindowChanged(s.focus);
        EXPECT_EQ(splash.animating(), s.running);
        EXPECT_EQ(splash.frame(), frame) << "activation alone never moves the letter";
        splash.advanceLetter();  // a tick moves exactly one frame, wherever it stopped
        // The same wrap as in the form: from 8 to 1, otherwise one up. The tick counts even in
        // steps where the animation is disabled.
        frame = frame >= 8 ? 1 : frame + 1;
        EXPECT_EQ(splash.frame(), frame);
    }
}

// The letter's clock runs only while someone can see it turn: not while the window is hidden or
// minimised, nor while another program has the focus. Timer1's enabled state stays as
// activation set it, and the letter goes on from where it stopped.
TEST(SplashAnimation, TheClockRunsOnlyWhileTheLetterCanBeSeen) {
    Ranking ranking{};
    SplashForm splash(ranking);
    // ticking() is the running clock, animating() the enabled state. A new form is enabled but
    // does not tick.
    EXPECT_FALSE(splash.ticking()) << "not before the window is on the screen";
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    // Hiding and minimising below can cause real focus changes, which would overwrite the ones set
    // by hand.
    QObject::disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, &splash, nullptr);
    QWindow* self = splash.windowHandle();
    splash.focusWindowChanged(self);
    EXPECT_TRUE(splash.ticking());
    const int frame = splash.frame();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool ticking;
    };
    // The steps come in pairs, each second one undoing the first, so a single cause at a time
    // stops the clock.
    const Step steps[] = {
        {"another program takes the focus", [&] { splash.focusWindowChanged(nullptr); }, false},
        {"the focus comes back", [&] { splash.focusWindowChanged(self); }, true},
        {"hidden", [&] { splash.hide(); }, false},
        {"shown again", [&] { splash.show(); }, true},
        {"minimised", [&] { splash.showMinimized(); }, false},
        {"restored", [&] { splash.showNormal(); }, true},
    };
    for (const Step& s : steps) {
        s.act();
        // Polled, because the window system may report minimising and restoring only through the
        // event loop.
        QTRY_COMPARE_WITH_TIMEOUT(splash.ticking(), s.ticking, 2000);
        EXPECT_TRUE(splash.animating()) << s.what << ": Timer1 stays enabled";
        EXPECT_EQ(splash.frame(), frame) << s.what;
    }
    // Another window of the program taking the focus disables Timer1; coming back while
    // hidden enables it, and the clock waits for the window to show.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    splash.focusWindowChanged(other.windowHandle());
    EXPECT_FALSE(splash.animating());
    EXPECT_FALSE(splash.ticking());
    splash.hide();
    splash.focusWindowChanged(self);
    EXPECT_TRUE(splash.animating());
    EXPECT_FALSE(splash.ticking());
    splash.show();
    QTRY_VERIFY_WITH_TIMEOUT(splash.ticking(), 2000);
}

TEST(SplashAnimation, RealActivationStopsAndResumesTheTimer) {
    Ranking ranking{};
    SplashForm splash(ranking);
    QWidget other;
    splash.show();
    splash.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&splash));
    EXPECT_TRUE(splash.animating());
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(splash.animating());
    // Here the real focus signal stays connected, so the timer is stopped by the activation
    // itself.
    const int stopped = splash.frame();
    // qWait keeps the event loop running, so a timer left on would have the chance to move the
    // letter.
    QTest::qWait(450);
    EXPECT_EQ(splash.frame(), stopped);
    splash.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&splash));
    EXPECT_TRUE(splash.animating());
    // Tested for a difference and not for a greater number, since a letter stopped at 8 goes on at
    // 1.
    QTRY_VERIFY_WITH_TIMEOUT(splash.frame() != stopped, 2000);
}

TEST(SplashRanking, LoadReadsTheFileAndComesUpWithoutOne) {
    // The ranking file is looked up in the current folder, so this keeps the test away from a real
    // one.
    ScratchFolder folder;
    {
        // In place before load(), so that it is there to answer the message box about the absent
        // file.
        BoxAnswerer answers;
        Ranking ranking{};
        SplashForm splash(ranking);
        splash.load();
        // Fatal, because texts()[0] below needs an entry.
        ASSERT_TRUE(answers.waitForTexts(1));
        EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("エラー番号  53")));
        EXPECT_EQ(ranking[0].Score, 0);
    }
    Ranking written{};
    written[0] = {"Ann", 700, 3};
    ASSERT_EQ(platform::saveRankingFile(written, folder.file("Mirelo.Rnk")), 0);
    // A fresh answerer starts with no texts, so an empty list proves that this second load raised
    // no box.
    BoxAnswerer answers;
    Ranking ranking{};
    SplashForm splash(ranking);
    splash.load();
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(ranking[0].Name, "Ann");
    EXPECT_EQ(ranking[0].Score, 700);
    EXPECT_EQ(ranking[0].Level, 3);
}

TEST(SplashRanking, CloseWritesTheTableOnce) {
    ScratchFolder folder;
    Ranking ranking{};
    ranking[1] = {"Bo", 50, 2};
    // Made with new because the form deletes itself on closing, which a local object must not do.
    auto* splash = new SplashForm(ranking);
    QSignalSpy saved(splash, &SplashForm::rankingSaved);
    splash->show();
    QTest::mouseClick(splash->command1(SplashForm::kEnd), Qt::LeftButton);
    // The deletion is only posted at this point, so the form still exists while the count is read.
    EXPECT_EQ(saved.count(), 1);
    Ranking back{};
    ASSERT_EQ(platform::loadRankingFile(back, folder.file("Mirelo.Rnk")), 0);
    EXPECT_EQ(back[1].Name, "Bo");
    EXPECT_EQ(back[1].Score, 50);
    // Carries out the posted deletion now, while the table the form refers to is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SplashRanking, NoWriteWhenTheProgramEndsOtherwise) {
    ScratchFolder folder;
    Ranking ranking{};
    SplashForm splash(ranking);
    // This form is a local object, so deletion on close has to be off before close() or it would
    // be destroyed twice.
    splash.setAttribute(Qt::WA_DeleteOnClose, false);
    splash.setSaveOnClose(false);
    splash.show();
    splash.close();
    // The scratch folder starts empty, so a missing file means that closing wrote none.
    EXPECT_FALSE(QFile::exists(folder.file("Mirelo.Rnk")));
}

}  // namespace
}  // namespace mirelo::windows
