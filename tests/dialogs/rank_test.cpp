// The hi-score window: its layout, view mode and entry mode with what reaches the table.
#include "windows/rank.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>

#include "platform/ranking_file.h"
#include "windows/window_routines.h"
#include "windows/twips.h"

namespace mirelo::windows {

using namespace core;
namespace {

// Gives the bytes the table holds for a name. A name that cannot be encoded fails the test, but
// the helper still returns, so the calling test goes on.
std::string cp932(const QString& text) {
    std::string bytes;
    EXPECT_TRUE(platform::encodeName(text, bytes)) << text.toStdString();
    return bytes;
}

// A full table with the awkward cases in it: a two-byte name, an empty one, one of blanks alone,
// two equal scores and a score of zero. Tests that need other numbers change their own copy.
Ranking sampleRanking() {
    Ranking r{};
    const char* names[] = {"Alice", "ボブ", "", "  ", "Eve"};
    const int32_t scores[] = {9000, 5000, 5000, 120, 0};
    const int16_t levels[] = {9, 5, 4, 1, 1};
    for (int i = 0; i < kRankCount; ++i)
        r[i] = {cp932(QString::fromUtf8(names[i])), scores[i], levels[i]};
    return r;
}

// Compares field by field over all rows, so a name written to the wrong row or a changed score or
// level shows up as well.
bool sameRanking(const Ranking& a, const Ranking& b) {
    for (int i = 0; i < kRankCount; ++i)
        if (a[i].Name != b[i].Name || a[i].Score != b[i].Score || a[i].Level != b[i].Level)
            return false;
    return true;
}

// Finds a child label by its object name. A missing one is recorded as a failure and returned as
// null, which the label loop below skips so that the other rows are still checked.
QLabel* label(const QWidget& w, const char* name) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(l, nullptr) << name;
    return l;
}

// Converts a font size in points to pixels at 96 dots per inch: 11.25 gives 15, 15.75 gives 21 and
// 27.75 gives 37.
int pixels(double points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

// ---- layout ----

TEST(RankLayout, WindowFrameSizeCaptionBackgroundIcon) {
    Ranking ranking{};
    Rank rank(ranking);
    EXPECT_EQ(rank.windowTitle(), QStringLiteral("ハイスコアランク"));
    EXPECT_EQ(rank.size(), QSize(429, 287));  // 6435 x 4305 twips
    // Equal limits mean the user cannot resize the window, so the fixed twip positions of the
    // labels always fit it.
    EXPECT_EQ(rank.minimumSize(), rank.maximumSize());
    const Qt::WindowFlags flags = rank.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(rank.autoFillBackground());
    EXPECT_EQ(rank.palette().color(QPalette::Window), QColor(192, 192, 255));
    EXPECT_FALSE(rank.windowIcon().isNull());
}

// What one label should look like. Places and sizes are in twips, at 15 to the pixel, and the font
// size is in points.
struct LabelRow {
    const char* name;
    int left, top, width, height;  // 0 x 0: sized to its text
    const char* text;              // nullptr: filled from the table
    QRgb colour;
    double points;
    bool bold, italic;
    const char* family;
};

const char* const kGothicFace = "ＭＳ Ｐゴシック";
const char* const kMinchoFace = "ＭＳ Ｐ明朝";

// The table is a sample: of the entry labels it takes two per column. The rank numbers and the
// title exist twice, a front copy and a white shadow a few pixels to its right; the title's are at
// 600 and 645 twips, 3 pixels apart.
const LabelRow kLabelRows[] = {
    {"Label1_15", 1080, 3720, 0, 0, "Please Your Name", qRgb(255, 255, 0), 15.75, true, false,
     kMinchoFace},
    {"LevelLbl_0", 5160, 1440, 975, 225, nullptr, qRgb(0, 0, 0), 11.25, false, true, kGothicFace},
    {"LevelLbl_4", 5160, 3360, 975, 225, nullptr, qRgb(0, 0, 0), 11.25, false, true, kGothicFace},
    {"ScoreLbl_0", 3240, 1440, 1935, 225, nullptr, qRgb(0, 0, 0), 11.25, false, true, kGothicFace},
    {"ScoreLbl_3", 3240, 2880, 1935, 225, nullptr, qRgb(0, 0, 0), 11.25, false, true, kGothicFace},
    {"NameLbl_0", 840, 1440, 2415, 225, nullptr, qRgb(0, 0, 0), 11.25, false, true, kGothicFace},
    {"NameLbl_2", 840, 2400, 2415, 225, nullptr, qRgb(0, 0, 0), 11.25, false, true, kGothicFace},
    {"Label1_14", 435, 1320, 0, 0, "1", qRgb(255, 0, 0), 15.75, true, false, kMinchoFace},
    {"Label1_13", 430, 1800, 0, 0, "2", qRgb(0, 0, 255), 15.75, true, false, kMinchoFace},
    {"Label1_12", 430, 2280, 0, 0, "3", qRgb(255, 0, 255), 15.75, true, false, kMinchoFace},
    {"Label1_11", 430, 2760, 0, 0, "4", qRgb(0, 0, 0), 15.75, true, false, kMinchoFace},
    {"Label1_10", 430, 3240, 0, 0, "5", qRgb(0, 0, 0), 15.75, true, false, kMinchoFace},
    {"Label1_2", 480, 1320, 0, 0, "1", qRgb(255, 255, 255), 15.75, true, false, kMinchoFace},
    {"Label1_6", 480, 3240, 0, 0, "5", qRgb(255, 255, 255), 15.75, true, false, kMinchoFace},
    {"Label1_7", 1560, 840, 0, 0, "Name", qRgb(0, 0, 0), 15.75, true, false, kMinchoFace},
    {"Label1_8", 3840, 840, 0, 0, "Score", qRgb(0, 0, 0), 15.75, true, false, kMinchoFace},
    {"Label1_9", 5280, 840, 0, 0, "Level", qRgb(0, 0, 0), 15.75, true, false, kMinchoFace},
    {"Label1_1", 600, 120, 0, 0, "Hi-Score Rank Top 5", qRgb(0, 0, 0), 27.75, true, false,
     kMinchoFace},
    {"Label1_0", 645, 120, 0, 0, "Hi-Score Rank Top 5", qRgb(255, 255, 255), 27.75, true, false,
     kMinchoFace},
};

TEST(RankLayout, LabelsPlacesTextsFontsColours) {
    Ranking ranking{};
    Rank rank(ranking);
    for (const LabelRow& row : kLabelRows) {
        SCOPED_TRACE(row.name);
        QLabel* l = label(rank, row.name);
        if (!l) continue;
        // A width of zero marks a label that sizes itself to its text, so its position is checked
        // exactly and its size against its own size hint.
        if (row.width > 0) {
            EXPECT_EQ(l->geometry(), pxRect(row.left, row.top, row.width, row.height));
        } else {
            EXPECT_EQ(l->pos(), pxPoint(row.left, row.top));
            EXPECT_EQ(l->size(), l->sizeHint());
        }
        if (row.text) {
            EXPECT_EQ(l->text(), QString::fromUtf8(row.text));
        }
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(row.colour));
        EXPECT_EQ(l->font().pixelSize(), pixels(row.points));
        EXPECT_EQ(l->font().bold(), row.bold);
        EXPECT_EQ(l->font().italic(), row.italic);
        EXPECT_EQ(l->font().families().value(0),
                  windows::standInFamily(QString::fromUtf8(row.family)));
        // A label that filled its background would cover the shadow copy or the painted rules
        // behind it.
        EXPECT_FALSE(l->autoFillBackground());
    }
    // Every entry label is centred, and the prompt starts hidden.
    for (const char* name : {"NameLbl_1", "ScoreLbl_1", "LevelLbl_1"})
        EXPECT_TRUE(label(rank, name)->alignment() & Qt::AlignHCenter) << name;
    EXPECT_TRUE(label(rank, "Label1_15")->isHidden());
}

TEST(RankLayout, FrontCopiesLieAboveTheirShadows) {
    Ranking ranking{};
    Rank rank(ranking);
    const QObjectList& children = rank.children();
    // The list of children doubles as the stacking order, and Qt moves a widget within it when it
    // is raised or lowered. Comparing indexes therefore tests what is drawn on top.
    auto order = [&](const char* name) { return children.indexOf(label(rank, name)); };
    // A later child is drawn in front of an earlier one.
    EXPECT_GT(order("Label1_1"), order("Label1_0"));
    EXPECT_GT(order("Label1_14"), order("Label1_2"));
    EXPECT_GT(order("Label1_10"), order("Label1_6"));
    EXPECT_GT(order("NameLbl_0"), order("Label1_7"));
}

TEST(RankLayout, NameBoxAndCloseButton) {
    Ranking ranking{};
    Rank rank(ranking);
    QLineEdit* box = rank.nameBox();
    EXPECT_EQ(box->objectName(), QStringLiteral("YourName"));
    // The starting place is at 4560 twips, 304 pixels down and so below the 287 pixel window. The
    // box comes into view when placeNameBox() moves it to a row.
    EXPECT_EQ(box->geometry(), pxRect(1080, 4560, 2055, 240));
    EXPECT_EQ(box->text(), QStringLiteral("Youre Name"));
    // The limit counts characters and not bytes, so twenty two-byte characters would also fit.
    EXPECT_EQ(box->maxLength(), 20);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 255, 0));
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(192, 192, 255));
    EXPECT_EQ(box->font().pixelSize(), pixels(11.25));
    EXPECT_TRUE(box->font().italic());
    EXPECT_EQ(box->font().families().value(0),
              windows::standInFamily(QString::fromUtf8(kGothicFace)));
    QPushButton* close = rank.closeButton();
    EXPECT_EQ(close->text(), QStringLiteral("閉じる"));
    EXPECT_EQ(close->geometry(), pxRect(5280, 3840, 975, 375));
}

TEST(RankLayout, RulesUnderlinesAndTitleBandArePainted) {
    Ranking ranking{};
    Rank rank(ranking);
    // grab() paints the window into a pixmap without showing it. RGB32 has no transparency, so the
    // pixels can be compared directly with opaque colours.
    const QImage img = rank.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(429, 287));
    auto at = [&](int xTwips, int yTwips) { return QColor(img.pixel(px(xTwips), px(yTwips))); };
    const QColor red(255, 0, 0), blue(0, 0, 255), magenta(255, 0, 255), black(0, 0, 0);
    // Line1(0) and the three column rules.
    EXPECT_EQ(at(3100, 1200), black);
    EXPECT_EQ(at(840, 3500), black);
    EXPECT_EQ(at(3240, 1000), black);
    EXPECT_EQ(at(5160, 3500), black);
    // Underlines of each row in each column, coloured by row.
    const QColor rowColours[5] = {red, blue, magenta, black, black};
    // The rows are 480 twips apart. For k = 2 the line is at 1680 + 960 = 2640 twips, which is 176
    // pixels down, and has the third colour. The three x values fall in the name, score and level
    // columns.
    for (int k = 0; k < 5; ++k)
        for (int x : {1200, 3600, 5400})
            EXPECT_EQ(at(x, 1680 + 480 * k), rowColours[k]) << k << " " << x;
    // Off the rules the background shows.
    EXPECT_EQ(at(3100, 1300), QColor(192, 192, 255));
    // The title band left of the title text: red with yellow hatching, nothing else.
    int reds = 0, yellows = 0, others = 0;
    // Stays one pixel inside the band's edges and stops where the title label begins at 600 twips.
    // That leaves x from 25 to 39 and y from 33 to 47.
    for (int x = px(360) + 1; x < px(600); ++x)
        for (int y = px(480) + 1; y < px(735) - 1; ++y) {
            const QColor c(img.pixel(x, y));
            if (c == red)
                ++reds;
            else if (c == QColor(255, 255, 0))
                ++yellows;
            else
                ++others;
        }
    // Both colours must occur and no third one. The exact place of the hatch lines is left open,
    // so the test does not depend on where the pattern starts.
    EXPECT_GT(reds, 0);
    EXPECT_GT(yellows, 0);
    EXPECT_EQ(others, 0);
    // Outside the band the background shows again.
    EXPECT_EQ(QColor(img.pixel(px(300), px(600))), QColor(192, 192, 255));
}

// ---- view mode ----

TEST(RankView, EmptyTableShowsFiveRowsOfEmptyNameAndZeros) {
    // A value-initialised table has empty names and zeros, and the zeros are shown as "0" and not
    // left blank.
    Ranking ranking{};
    Rank rank(ranking);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(label(rank, ("NameLbl_" + std::to_string(k)).c_str())->text(), QString());
        EXPECT_EQ(label(rank, ("ScoreLbl_" + std::to_string(k)).c_str())->text(), "0");
        EXPECT_EQ(label(rank, ("LevelLbl_" + std::to_string(k)).c_str())->text(), "0");
    }
}

TEST(RankView, ShowsTheTableAsDecodedNamesAndPlainNumbers) {
    Ranking ranking = sampleRanking();
    ranking[0].Score = 1234567;
    ranking[3].Score = -5;
    Rank rank(ranking);
    EXPECT_EQ(label(rank, "NameLbl_0")->text(), "Alice");
    EXPECT_EQ(label(rank, "NameLbl_1")->text(), QStringLiteral("ボブ"));
    // A name made of blanks is shown as it is, without trimming.
    EXPECT_EQ(label(rank, "NameLbl_3")->text(), "  ");
    EXPECT_EQ(label(rank, "ScoreLbl_0")->text(), "1234567");  // no grouping
    EXPECT_EQ(label(rank, "ScoreLbl_3")->text(), "-5");
    EXPECT_EQ(label(rank, "LevelLbl_0")->text(), "9");
    EXPECT_FALSE(rank.entryMode());
}

// Without a call to placeNameBox() the window is in view mode, and then no way of closing it may
// write to the table, not even when the hidden name box holds another text.
TEST(RankView, NothingTheUserDoesChangesTheTable) {
    using Act = std::function<void(Rank&)>;
    const std::pair<const char*, Act> acts[] = {
        {"close button", [](Rank& r) { QTest::mouseClick(r.closeButton(), Qt::LeftButton); }},
        {"close box", [](Rank& r) { r.close(); }},
        {"typing and Enter",
         [](Rank& r) {
             QTest::keyClicks(&r, "Mallory");
             QTest::keyClick(&r, Qt::Key_Return);
             // The table is compared after the window is closed, so this case closes it itself in
             // case the typing has left it open.
             r.close();
         }},
        {"hidden box edited",
         [](Rank& r) {
             r.nameBox()->setText("Trudy");
             r.accept();
         }},
    };
    for (const auto& [what, act] : acts) {
        SCOPED_TRACE(what);
        Ranking ranking = sampleRanking();
        const Ranking before = ranking;
        // WA_DeleteOnClose makes the window delete itself, so it has to live on the heap and not
        // on the stack.
        auto* rank = new Rank(ranking);
        rank->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Rank> guard(rank);
        rank->show();
        act(*rank);
        // The deletion may still be pending at this point, so the window may either be gone
        // already or merely hidden.
        if (guard) {
            EXPECT_FALSE(guard->isVisible());
        }
        EXPECT_TRUE(sameRanking(ranking, before));
        delete guard.data();
    }
}

// ---- entry mode ----

struct EntryCase {
    // One way of filling in the name and closing the window, with the text that must then be in
    // the given row.
    const char* what;
    int row;
    std::function<void(Rank&)> act;
    QString stored;
};

// Types each character as a key press carrying it (QTest's own key clicks are ASCII only).
void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        // The line edit takes its input from the text the event carries, so the key code can stay
        // unknown.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Ctrl+A selects what is in the box, so the first character typed replaces the preset text and the
// rest follow it.
void typeOver(Rank& r, const QString& text) {
    QTest::keyClick(r.nameBox(), Qt::Key_A, Qt::ControlModifier);
    typeText(r.nameBox(), text);
}

void pasteInto(Rank& r, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    // Moves the cursor to the end and drops any selection, so that the paste adds to the text and
    // does not replace it.
    r.nameBox()->end(false);
    r.nameBox()->paste();
}

TEST(RankEntry, WhatIsStoredAndWhere) {
    const EntryCase cases[] = {
        {"Enter at once", 0, [](Rank& r) { QTest::keyClick(r.nameBox(), Qt::Key_Return); },
         "Youre Name"},
        {"keypad Enter", 1, [](Rank& r) { QTest::keyClick(r.nameBox(), Qt::Key_Enter); },
         "Youre Name"},
        {"emptied, close button", 2,
         [](Rank& r) {
             // An empty name is a valid entry: it is stored as such, and the preset text does not
             // come back in its place.
             QTest::keyClick(r.nameBox(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(r.nameBox(), Qt::Key_Backspace);
             QTest::mouseClick(r.closeButton(), Qt::LeftButton);
         },
         ""},
        {"typed, close box", 3,
         [](Rank& r) {
             typeOver(r, "Zed");
             r.close();
         },
         "Zed"},
        {"blanks kept", 4,
         [](Rank& r) {
             typeOver(r, " a b ");
             QTest::keyClick(r.nameBox(), Qt::Key_Return);
         },
         " a b "},
        {"20 characters at most", 1,
         [](Rank& r) {
             // Of the 25 characters typed the box takes 20 and ignores the rest.
             typeOver(r, QString(25, QLatin1Char('x')));
             QTest::keyClick(r.nameBox(), Qt::Key_Return);
         },
         QString(20, QLatin1Char('x'))},
        {"Japanese name", 2,
         [](Rank& r) {
             typeOver(r, QStringLiteral("ナマエ名前"));
             QTest::keyClick(r.nameBox(), Qt::Key_Return);
         },
         QStringLiteral("ナマエ名前")},
        {"typed characters CP932 lacks are refused", 3,
         [](Rank& r) {
             // Each character arrives as a key press of its own, so the two that CP932 lacks are
             // dropped one by one and A, B and C still go in.
             typeOver(r, QStringLiteral("A한B€C"));
             QTest::keyClick(r.nameBox(), Qt::Key_Return);
         },
         "ABC"},
        {"pasted line break refused", 0,
         [](Rank& r) {
             // A paste is accepted or refused as a whole. The "b" before the line break does not
             // get in either, and "Al" stays as it was.
             typeOver(r, "Al");
             pasteInto(r, "b\nc");
             pasteInto(r, "b\r\nc");
             QTest::keyClick(r.nameBox(), Qt::Key_Return);
         },
         "Al"},
        {"pasted control character or foreign character refused", 4,
         [](Rank& r) {
             typeOver(r, "Al");
             pasteInto(r, QStringLiteral("x\ty"));
             pasteInto(r, QStringLiteral("한국"));
             // insert() puts the text in without the clipboard, and the control character must be
             // refused on this way too. The "ok" pasted next shows that the box still takes input
             // after the refusals.
             r.nameBox()->insert(QStringLiteral("\x1a"));
             pasteInto(r, "ok");
             QTest::keyClick(r.nameBox(), Qt::Key_Return);
         },
         "Alok"},
        {"Escape does not close; Enter later stores", 1,
         [](Rank& r) {
             // Escape must leave the entry open with its text untouched, so that the Enter after
             // it still stores "Q".
             typeOver(r, "Q");
             QTest::keyClick(r.nameBox(), Qt::Key_Escape);
             EXPECT_TRUE(r.isVisible());
             QTest::keyClick(r.nameBox(), Qt::Key_Return);
         },
         "Q"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Ranking ranking = sampleRanking();
        Ranking expected = ranking;
        // Just the name of this row may differ from the sample. The score and level stay, and so
        // do the other rows.
        expected[c.row].Name = cp932(c.stored);
        auto* rank = new Rank(ranking);
        rank->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<Rank> guard(rank);
        // Naming the row is what switches the window to entry mode, and it is done before the
        // window is shown.
        rank->placeNameBox(c.row);
        rank->show();
        rank->activateWindow();
        rank->nameBox()->setFocus();
        ASSERT_TRUE(rank->entryMode());
        EXPECT_EQ(rank->nameRow(), c.row);
        // The box is laid over the name label of its row: row 3 puts it at 1440 + 1440 = 2880
        // twips, 192 pixels down.
        EXPECT_EQ(rank->nameBox()->geometry(), pxRect(1080, 1440 + 480 * c.row, 2055, 240));
        EXPECT_TRUE(rank->promptLabel()->isVisibleTo(rank));
        c.act(*rank);
        if (guard) {
            EXPECT_FALSE(guard->isVisible()) << "the window is still open";
        }
        // Compared before the deferred deletes are sent, so the name must be in the table once the
        // closing action has returned and may not wait for the window's destruction.
        EXPECT_TRUE(sameRanking(ranking, expected))
            << "row " << c.row << " holds \""
            << platform::decodeName(ranking[c.row].Name).toStdString() << "\"";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "every close unloads the window";
        delete guard.data();
    }
}

// An input method commits its text the way Japanese input on Linux does.
void commitText(QWidget* widget, const QString& text) {
    // The event is sent straight to the box, so the test needs no input method installed.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// The characters Japanese input methods here type where CP932 has look-alikes of its own: each
// way into the box (a key, an input method's commit, a paste) shows and stores CP932's character.
TEST(RankEntry, InputMethodCharactersBecomeTheirCp932Forms) {
    // The character that comes in, the one the box must show instead, and the two bytes that must
    // be stored. U+301C, for example, is shown as U+FF5E and stored as 81 60. The bytes are
    // spelled out so that the check does not lean on the encoder it tests.
    struct Case {
        char16_t typed;
        char16_t shown;
        const char* bytes;
    };
    const Case cases[] = {
        {u'\u301C', u'\uFF5E', "\x81\x60"}, {u'\u2212', u'\uFF0D', "\x81\x7C"},
        {u'\u2014', u'\u2015', "\x81\x5C"}, {u'\u2016', u'\u2225', "\x81\x61"},
        {u'\u00AC', u'\uFFE2', "\x81\xCA"}, {u'\u00A2', u'\uFFE0', "\x81\x91"},
        {u'\u00A3', u'\uFFE1', "\x81\x92"}, {u'\u00A5', u'\uFFE5', "\x81\x8F"},
    };
    // All three ways have the same signature, so every character runs through each of them, 8 x 3
    // rounds in all.
    const std::function<void(QWidget*, const QString&)> ways[] = {
        typeText,
        commitText,
        [](QWidget* box, const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            static_cast<QLineEdit*>(box)->paste();
        },
    };
    for (const Case& c : cases) {
        for (size_t way = 0; way < std::size(ways); ++way) {
            SCOPED_TRACE(::testing::Message() << std::hex << int(c.typed) << " way " << way);
            Ranking ranking = sampleRanking();
            Rank rank(ranking);
            rank.placeNameBox(2);
            rank.show();
            rank.nameBox()->setFocus();
            // Without this the preset text would stay in front of or around the new characters.
            rank.nameBox()->clear();
            // The plain "a" in front shows that the replacement leaves the neighbouring character
            // alone and keeps the order.
            ways[way](rank.nameBox(), QStringLiteral("a") + QChar(c.typed));
            EXPECT_EQ(rank.nameBox()->text(), QStringLiteral("a") + QChar(c.shown));
            rank.accept();
            EXPECT_EQ(ranking[2].Name, std::string("a") + c.bytes);
        }
    }
}

TEST(RankEntry, StoresOnceEvenWhenClosedTwice) {
    Ranking ranking = sampleRanking();
    // The window is on the stack and the test sets no WA_DeleteOnClose, so it can still be used
    // after accept() has closed it.
    Rank rank(ranking);
    rank.placeNameBox(2);
    rank.show();
    rank.nameBox()->setText("First");
    rank.accept();
    // This text comes after the name was stored. The second close must not write it, or the row
    // would end up as "Second".
    rank.nameBox()->setText("Second");
    rank.close();
    EXPECT_EQ(ranking[2].Name, "First");
}

TEST(RankEntry, ANameShownAgainAfterStoring) {
    Ranking ranking{};
    {
        // The inner block destroys the entry window before the table is opened again, so what the
        // second window shows can come from the table alone.
        Rank rank(ranking);
        rank.placeNameBox(0);
        rank.show();
        rank.nameBox()->clear();
        rank.accept();
    }
    Rank again(ranking);
    EXPECT_EQ(label(again, "NameLbl_0")->text(), QString());
    EXPECT_FALSE(again.entryMode());
    // The preset text belongs to the box and not to the table: it is back in a new window, while
    // the stored empty name is still shown as empty.
    EXPECT_EQ(again.nameBox()->text(), QStringLiteral("Youre Name"));
}

TEST(RankEntry, TabGoesFromTheNameBoxToTheCloseButton) {
    Ranking ranking{};
    Rank rank(ranking);
    rank.placeNameBox(1);
    rank.show();
    rank.activateWindow();
    // QApplication::focusWidget() is null until one of the program's windows is active, so the
    // focus checks have to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rank));
    EXPECT_EQ(QApplication::focusWidget(), rank.nameBox());
    // The test sets no focus itself: showing the window in entry mode must put it in the box with
    // the preset selected, so that typing replaces it.
    EXPECT_EQ(rank.nameBox()->selectedText(), QStringLiteral("Youre Name"));
    QTest::keyClick(rank.nameBox(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rank.closeButton());
}

// Invalid makes a line edit refuse a change outright, so such text never appears in the box. Empty
// text has to be acceptable, because an empty name may be stored.
TEST(NameValidator, RefusesWhatTheFileCannotHold) {
    NameValidator v;
    const std::pair<QString, QValidator::State> rows[] = {
        {"", QValidator::Acceptable},
        {"Youre Name", QValidator::Acceptable},
        {QStringLiteral("ｱｲｳ①～"), QValidator::Acceptable},
        {"a\nb", QValidator::Invalid},
        {"a\rb", QValidator::Invalid},
        {"a\tb", QValidator::Invalid},
        {QStringLiteral("\x7f"), QValidator::Invalid},
        {QStringLiteral("한"), QValidator::Invalid},
        {QStringLiteral("😀"), QValidator::Invalid},
    };
    // Bound by copy on purpose: validate() takes its text and position by reference and may change
    // them, which the constant rows would not allow.
    for (auto [text, state] : rows) {
        int pos = 0;
        EXPECT_EQ(v.validate(text, pos), state) << text.toStdString();
    }
}

}  // namespace
}  // namespace mirelo::windows
