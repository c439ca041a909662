// The version window: its text, layout, and when it closes itself.
#include "windows/frmver.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "platform/resources.h"
#include "windows/twips.h"

namespace mirelo::windows {
namespace {

// A minor number below ten gets a leading zero, so 2 and 5 give "version2.05". Two digits are a
// minimum and not a limit: 123 stays whole as "version1.123". The major number is never padded.
TEST(VersionText, MajorDotMinorOfAtLeastTwoDigits) {
    const struct {
        int major, minor;
        const char* text;
    } rows[] = {
        {1, 0, "version1.00"},  {2, 5, "version2.05"},   {1, 123, "version1.123"},
        {0, 10, "version0.10"}, {12, 3, "version12.03"},
    };
    for (const auto& r : rows) EXPECT_EQ(versionText(r.major, r.minor), QString(r.text));
}

// Places and sizes are written in twips and turned into pixels by pxPoint and pxRect. Equal
// minimum and maximum sizes are what make the window fixed at 309 x 84.
TEST(VersionWindow, LayoutAndTheProgramsVersion) {
    FrmVer ver;
    EXPECT_EQ(ver.windowTitle(), "Mirelo");
    EXPECT_EQ(ver.windowType(), Qt::Tool);
    EXPECT_EQ(ver.size(), QSize(309, 84));
    EXPECT_EQ(ver.minimumSize(), ver.maximumSize());
    EXPECT_EQ(ver.palette().color(QPalette::Window), QColor(0, 0, 0));
    // The label is checked against the version functions first and then against a literal, so a
    // new program version needs the literal below changed too.
    EXPECT_EQ(ver.lblVer(1)->text(), versionText(programVersionMajor(), programVersionMinor()));
    EXPECT_EQ(ver.lblVer(1)->text(), "version1.00");  // the project's version 1.0
    struct Row {
        int index, left, top, pixelSize;
        bool bold, italic;
        QColor colour;
    };
    const Row rows[] = {
        {0, 1320, 240, 27, true, true, QColor(255, 255, 0)},
        {1, 2160, 600, 16, false, false, QColor(255, 255, 255)},
        {2, 1320, 960, 16, false, false, QColor(255, 255, 255)},
    };
    for (const Row& r : rows) {
        QLabel* l = ver.lblVer(r.index);
        SCOPED_TRACE(r.index);
        EXPECT_EQ(l->pos(), pxPoint(r.left, r.top));
        // The labels are sized to their text, so their extent depends on the font in use. That is
        // why the loop further down checks that none of them runs past the window's edge.
        EXPECT_EQ(l->size(), l->sizeHint());
        EXPECT_EQ(l->font().pixelSize(), r.pixelSize);
        EXPECT_EQ(l->font().bold(), r.bold);
        EXPECT_EQ(l->font().italic(), r.italic);
        EXPECT_EQ(l->palette().color(QPalette::WindowText), r.colour);
    }
    EXPECT_EQ(ver.lblVer(0)->text(), "Mirelo");
    EXPECT_TRUE(ver.lblVer(2)->text().contains("Mirelo developers"));
    // QRect::right() is left + width - 1, so the last column allowed in a window 309 wide is 308.
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(ver.lblVer(i)->geometry().right(), ver.width() - 1) << "lblVer " << i << " fits";
    EXPECT_EQ(ver.imgIcon()->geometry(), pxRect(480, 360, 480, 480));
    EXPECT_EQ(ver.imgIcon()->pixmap().size(), QSize(32, 32));  // unscaled
    // Both images go through the same format because QImage's comparison also takes the pixel
    // format into account.
    EXPECT_EQ(ver.imgIcon()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              platform::applicationIconImage().convertToFormat(QImage::Format_ARGB32));
}

// Each case opens a fresh window, does one thing and says whether the window must be gone.
TEST(VersionWindow, ClosesOnBackgroundClicksNotOnLabels) {
    const struct {
        const char* what;
        std::function<void(FrmVer&)> act;
        bool closes;
    } rows[] = {
        {"background",
         [](FrmVer& v) { QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(250, 10)); }, true},
        {"icon",
         [](FrmVer& v) { QTest::mouseClick(v.imgIcon(), Qt::LeftButton, {}, QPoint(5, 5)); }, true},
        {"name",
         [](FrmVer& v) { QTest::mouseClick(v.lblVer(0), Qt::LeftButton, {}, QPoint(5, 5)); },
         false},
        {"version text",
         [](FrmVer& v) { QTest::mouseClick(v.lblVer(1), Qt::LeftButton, {}, QPoint(5, 5)); },
         false},
        {"notice",
         [](FrmVer& v) { QTest::mouseClick(v.lblVer(2), Qt::LeftButton, {}, QPoint(5, 5)); },
         false},
        {"right button on background",
         [](FrmVer& v) { QTest::mouseClick(&v, Qt::RightButton, {}, QPoint(250, 10)); }, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The window may delete itself in response to the click. QPointer turns null when that
        // happens, which is how the outcome is read.
        QPointer<FrmVer> ver = new FrmVer;
        ver->show();
        r.act(*ver);
        // No event loop runs here, so a deletion asked for with deleteLater() would stay queued.
        // Sending the deferred deletes by hand makes it happen before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ver.isNull(), r.closes);
        // Removes a window that stayed open; when the window has already gone the pointer is null
        // and delete does nothing.
        delete ver.data();
    }
}

// Calls the focus slot directly with chosen windows. A null window stands for the whole program
// losing the focus, which must leave the version window open; it closes when another window of the
// program gets the focus after it has had the focus itself.
TEST(VersionWindow, FocusRules) {
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QPointer<FrmVer> ver = new FrmVer;
    // The rule alone: the real focus changes of this test's own windows stay out of it.
    QObject::disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, ver.data(), nullptr);
    ver->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ver.data()));
    // Before it has had the focus, nothing closes it; nor does the program losing the focus.
    ver->focusWindowChanged(other.windowHandle());
    ver->focusWindowChanged(nullptr);
    ASSERT_FALSE(ver.isNull());
    EXPECT_TRUE(ver->isVisible());
    ver->focusWindowChanged(ver->windowHandle());
    ver->focusWindowChanged(nullptr);  // another program in front
    EXPECT_TRUE(ver->isVisible());
    ver->focusWindowChanged(ver->windowHandle());
    ver->focusWindowChanged(other.windowHandle());  // another window of the program
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ver.isNull());
    delete ver.data();
}

// A press on a different window closes it, while a press on a popup or on one of its own labels
// does not.
TEST(VersionWindow, APressOnAnotherWindowOfTheProgramClosesIt) {
    QWidget other;
    other.show();
    QWidget popup(nullptr, Qt::Popup);
    const struct {
        const char* what;
        std::function<QWidget*(FrmVer&)> target;
        bool closes;
    } rows[] = {
        {"another window", [&](FrmVer&) { return &other; }, true},
        {"a popup", [&](FrmVer&) { return &popup; }, false},
        {"its own name", [](FrmVer& v) -> QWidget* { return v.lblVer(0); }, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QPointer<FrmVer> ver = new FrmVer;
        // Presses alone: the focus changes of this test's windows stay out of it.
        QObject::disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, ver.data(), nullptr);
        ver->show();
        QWidget* target = r.target(*ver);
        // The popup is shown for its own case and hidden again at the end of the round, since an
        // open Qt popup grabs the mouse from the other windows.
        if (target == &popup) popup.show();
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(2, 2));
        // Checked between press and release: the press alone must hide the window.
        EXPECT_EQ(!ver->isVisible(), r.closes);
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(2, 2));
        popup.hide();
        delete ver.data();
    }
}

// Here the focus connection is left in place and real activation drives it. The version window
// must become active first, because losing the focus counts only after it has had it. The final
// wait runs the event loop, which also carries out a deferred delete.
TEST(VersionWindow, ActivatingAnotherWindowClosesItAtOnce) {
    QWidget title;
    title.show();
    title.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&title));
    QPointer<FrmVer> ver = new FrmVer;
    ver->show();
    ver->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ver.data()));
    title.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(ver.isNull(), 2000);
}

}  // namespace
}  // namespace mirelo::windows
