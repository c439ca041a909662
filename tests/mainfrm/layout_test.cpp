// The game window's layout: element rectangles, drawing order, bands, keys, and what is painted.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "platform/resources.h"
#include "support.h"
#include "windows/mainfrm_keys.h"
#include "windows/mainfrm_layout.h"
#include "windows/twips.h"

namespace mirelo::test {

using namespace core;
namespace {

using windows::layout::Element;
using E = Element;

// Places and sizes are in twips, 15 to a pixel: 240 is 16 pixels and 6135 is 409. They are
// compared before any rounding to pixels, so a slip smaller than a pixel fails too.
struct Placed {
    Element element;
    int index;
    int left, top, width, height;
};

// Every element with a fixed rectangle, as the window was laid out.
const Placed kPlaces[] = {
    {E::Waku, 0, 0, 240, 240, 6135},        {E::Waku, 1, 5040, 240, 240, 6135},
    {E::Waku, 8, 7560, 240, 240, 6135},     {E::Waku, 2, 240, 0, 7335, 240},
    {E::Waku, 3, 240, 6360, 7335, 240},     {E::Waku, 4, 0, 0, 240, 240},
    {E::Waku, 5, 7560, 0, 240, 240},        {E::Waku, 6, 0, 6360, 240, 240},
    {E::Waku, 7, 7560, 6360, 240, 240},     {E::Waku, 9, 5040, 6360, 240, 240},
    {E::Waku, 10, 5040, 0, 240, 240},       {E::Waku, 11, 1920, 0, 240, 240},
    {E::Waku, 12, 480, 0, 240, 240},        {E::Waku, 13, 3130, 0, 240, 240},
    {E::Waku, 14, 4560, 0, 240, 240},       {E::Waku, 15, 360, 840, 240, 240},
    {E::Waku, 16, 240, 240, 4815, 735},     {E::Sara, 0, 240, 5520, 480, 135},
    {E::Sara, 3, 2400, 5520, 480, 135},     {E::Sara, 6, 4560, 5520, 480, 135},
    {E::SaruM, 0, 360, 5640, 960, 735},     {E::BackPic, 0, 240, 960, 4815, 5415},
    {E::Img, 0, 5280, 240, 2295, 1815},     {E::Img, 1, 5280, 2040, 2295, 810},
    {E::Shape1, 0, 5280, 2880, 2295, 3495}, {E::Shape1, 1, 5280, 3120, 2295, 3135},
    {E::Master, 0, 0, 7200, 480, 480},      {E::Master, 13, 6240, 7200, 480, 480},
    {E::Master, 14, 0, 7680, 480, 480},     {E::Master, 18, 1920, 7680, 480, 480},
    {E::Saru, 0, 600, 6720, 480, 480},      {E::Saru, 1, 1080, 6720, 480, 480},
};

// Rows are looked up by element and index, so their order in kPlaces does not matter. The ASSERT
// keeps a missing element from being read through a null pointer, but it also ends the whole test
// and leaves the later rows unchecked; a wrong number only fails its own line and the loop goes
// on.
TEST(Layout, ElementsStandWhereTheWindowWasLaidOut) {
    for (const Placed& p : kPlaces) {
        SCOPED_TRACE(windows::layout::elementName(p.element).toStdString() + "(" +
                     std::to_string(p.index) + ")");
        const auto* item = windows::layout::find(p.element, p.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->rect.left, p.left);
        EXPECT_EQ(item->rect.top, p.top);
        EXPECT_EQ(item->rect.width, p.width);
        EXPECT_EQ(item->rect.height, p.height);
    }
}

// left and top are twips, as in Placed. No width or height is kept here, so the readouts test does
// not notice a changed label size.
struct Label {
    Element element;
    int index;
    int left, top;
    QRgb colour;
    const char* text;  // nullptr: the number it shows
};
// Apart from the messages, the rows come in pairs that show the same thing twice at slightly
// different places. The first of a pair stands 45 twips (3 pixels) to the left of the second, 5355
// against 5400, except ChanceLbl, where the gap is 50. The left one also lies in front, as
// kFrontToBack has it, so swapping the two indexes would swap the colours on the screen.
const Label kLabels[] = {
    {E::Label1, 4, 5355, 3240, qRgb(255, 255, 0), "Score"},
    {E::Label1, 0, 5400, 3240, qRgb(0, 0, 0), "Score"},
    {E::Label1, 5, 5355, 4080, qRgb(255, 255, 255), "Rank-in"},
    {E::Label1, 1, 5400, 4080, qRgb(255, 0, 0), "Rank-in"},
    {E::Label1, 6, 5355, 4920, qRgb(255, 255, 0), "Level"},
    {E::Label1, 2, 5400, 4920, qRgb(0, 0, 0), "Level"},
    {E::Label1, 7, 5355, 5640, qRgb(255, 255, 0), "Chance"},
    {E::Label1, 3, 5400, 5640, qRgb(0, 0, 0), "Chance"},
    {E::ScoreLbl, 1, 5475, 3600, qRgb(255, 255, 255), nullptr},
    {E::ScoreLbl, 0, 5520, 3600, qRgb(0, 0, 0), nullptr},
    {E::RankinLbl, 1, 5475, 4440, qRgb(255, 255, 255), nullptr},
    {E::RankinLbl, 0, 5520, 4440, qRgb(255, 0, 0), nullptr},
    {E::LevelLbl, 1, 7095, 5160, qRgb(255, 255, 255), nullptr},
    {E::LevelLbl, 0, 7140, 5160, qRgb(0, 0, 0), nullptr},
    {E::ChanceLbl, 1, 7030, 5880, qRgb(255, 255, 255), nullptr},
    {E::ChanceLbl, 0, 7080, 5880, qRgb(0, 0, 0), nullptr},
    {E::msgLbl, 0, 0, 0, qRgb(255, 255, 0), nullptr},
    {E::msgLbl, 1, 0, 0, qRgb(0, 0, 0), nullptr},
};

TEST(Layout, ReadoutsAndMessagesHaveTheirPlacesColoursAndTexts) {
    for (const Label& l : kLabels) {
        SCOPED_TRACE(windows::layout::elementName(l.element).toStdString() + "(" +
                     std::to_string(l.index) + ")");
        const auto* item = windows::layout::find(l.element, l.index);
        ASSERT_NE(item, nullptr);
        // The zeros in the msgLbl rows only fill the columns; the place of a message is not
        // checked, just its colour.
        if (l.element != E::msgLbl) {
            EXPECT_EQ(item->rect.left, l.left);
            EXPECT_EQ(item->rect.top, l.top);
        }
        EXPECT_EQ(item->row->colour, l.colour);
        if (l.text) {
            EXPECT_STREQ(item->row->fixedText, l.text);
        }
    }
    // These are the sizes and weight asked for. They hold even where the fonts are not installed;
    // which face is really found is tested in FontsResolveToTheIpaFaces.
    EXPECT_EQ(windows::layout::readoutFont().pixelSize(), 21);
    EXPECT_TRUE(windows::layout::readoutFont().bold());
    EXPECT_EQ(windows::layout::messageFont().pixelSize(), 37);
    EXPECT_TRUE(windows::layout::messageFont().bold());
}

// The window's faces are Japanese system fonts of another platform: here they must come out as
// Debian's IPA faces at the laid-out pixel sizes, not as a Latin default with fallbacks.
TEST(Layout, FontsResolveToTheIpaFaces) {
    struct Case {
        const char* what;
        QFont font;
        const char* family;
        int pixels;
    };
    const Case cases[] = {
        {"readouts", windows::layout::readoutFont(), "IPAPGothic", 21},
        {"message", windows::layout::messageFont(), "IPAMincho", 37},
    };
    for (const Case& c : cases) {
        // QFontInfo describes the face the system matched, not the one requested, so this test
        // depends on the installed fonts and fails on a machine without the IPA faces.
        const QFontInfo info(c.font);
        EXPECT_EQ(info.family(), QLatin1String(c.family)) << c.what;
        EXPECT_EQ(info.pixelSize(), c.pixels) << c.what;
        EXPECT_TRUE(info.bold()) << c.what;
        // U+30B9 is the katakana letter su, taken as a sample for the kana.
        EXPECT_TRUE(QFontMetrics(c.font).inFont(QChar(0x30B9))) << c.what << ": no kana";
    }
}

TEST(Layout, PixelSizesOfSquashedAndStretchedElements) {
    struct Px {
        Element e;
        int index;
        QRect rect;
    };
    // The same elements as in kPlaces after the change to pixels: Sara(0) at 240, 5520 with 480 x
    // 135 twips becomes 16, 368 with 32 x 9. These twips divide evenly by 15, so the rounding of
    // pxRect is not tried here; the stretched sprite further down has a width that does not
    // divide.
    const Px cases[] = {
        {E::Sara, 0, QRect(16, 368, 32, 9)},   {E::SaruM, 0, QRect(24, 376, 64, 49)},
        {E::Waku, 16, QRect(16, 16, 321, 49)}, {E::BackPic, 0, QRect(16, 64, 321, 361)},
        {E::Img, 0, QRect(352, 16, 153, 121)}, {E::Img, 1, QRect(352, 136, 153, 54)},
        {E::Waku, 8, QRect(504, 16, 16, 409)},
    };
    for (const Px& c : cases) {
        const auto* item = windows::layout::find(c.e, c.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(
            windows::pxRect(item->rect.left, item->rect.top, item->rect.width, item->rect.height),
            c.rect)
            << windows::layout::elementName(c.e).toStdString() << c.index;
    }
}

// Front to back, as the window's elements overlap.
const char* const kFrontToBack[] = {
    "Img(0)",         "Waku(8)",        "Waku(1)",      "RankinLbl(1)",  "RankinLbl(0)",
    "Label1(4)",      "Label1(0)",      "Label1(5)",    "Label1(1)",     "Label1(6)",
    "Label1(2)",      "Label1(7)",      "Label1(3)",    "ScoreLbl(1)",   "ScoreLbl(0)",
    "ChanceLbl(1)",   "LevelLbl(1)",    "ChanceLbl(0)", "LevelLbl(0)",   "Shape1(1)",
    "Shape1(0)",      "Img(1)",         "msgLbl(0)",    "msgLbl(1)",     "Waku(12)",
    "Waku(11)",       "Waku(13)",       "Waku(14)",     "Waku(15)",      "Waku(16)",
    "Waku(0)",        "Master(18..14)", "Saru(1)",      "Saru(0)",       "Waku(10)",
    "Waku(9)",        "Waku(7)",        "Waku(6)",      "Waku(5)",       "Waku(4)",
    "Waku(3)",        "Waku(2)",        "Sara(6..0)",   "Master(13..0)", "SaruM(0)",
    "Spright(70..0)", "BackPic(0)",
};

// The short list is unfolded into one name per element and compared with the real order as a
// whole, so an element that is missing, doubled or added fails as well as one in the wrong place.
// An element added to the window therefore needs its entry in kFrontToBack.
TEST(Layout, DrawingOrderFromFrontToBack) {
    std::vector<std::string> expected;
    for (const char* name : kFrontToBack) {
        std::string s = name;
        const auto open = s.find('('), dots = s.find("..");
        if (dots == std::string::npos) {
            expected.push_back(s);
            continue;
        }
        // "Master(18..14)" splits into the base "Master", from 18 and to 14, and gives Master(18),
        // Master(17) and so on down to Master(14). stoi stops at the closing bracket. The loop
        // counts downwards only, so a range must be written with its higher index first.
        const std::string base = s.substr(0, open);
        const int from = std::stoi(s.substr(open + 1, dots - open - 1));
        const int to = std::stoi(s.substr(dots + 2));
        for (int i = from; i >= to; --i) expected.push_back(base + "(" + std::to_string(i) + ")");
    }
    std::vector<std::string> actual;
    // paintOrder runs from back to front, since what is painted later covers what came before; the
    // list above runs the other way and is therefore compared with the order read from its end.
    const auto& order = windows::layout::paintOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        actual.push_back(windows::layout::elementName(it->row->element).toStdString() + "(" +
                         std::to_string(it->index) + ")");
    EXPECT_EQ(actual, expected);
}

TEST(Layout, PictureStoresLieOutsideTheClientAreaAndAreNeverDrawn) {
    for (const auto& item : windows::layout::paintOrder()) {
        if (item.row->element != E::Master && item.row->element != E::Saru) continue;
        EXPECT_EQ(item.row->look, windows::layout::Look::Store);
        // 6720 twips are pixel row 448, below the 440 rows of the view, so a store would stay out
        // of sight even by its place alone.
        EXPECT_GE(item.rect.top, 6720);
    }
}

TEST(Bands, NumberPlaceAndColourOfEveryBand) {
    using namespace windows::layout;
    // Band places are in twips. From band 0 to band 188 there are 5640 twips, 30 or two pixels for
    // each step, and 851 falls on pixel row 57. Green starts at 80 and grows by one with each band
    // until it stops at 255: band 174 has 80 + 174 = 254, band 175 reaches 255 and band 188 still
    // has it.
    EXPECT_EQ(band(0).y, 851);
    EXPECT_EQ(band(0).colour, qRgb(150, 80, 255));
    EXPECT_EQ(band(188).y, 6491);
    EXPECT_EQ(band(188).colour, qRgb(150, 255, 255));
    EXPECT_EQ(band(175).colour, qRgb(150, 255, 255));
    EXPECT_EQ(band(174).colour, qRgb(150, 254, 255));

    Rig rig;
    // The renderer's own surface is read instead of the view, because in the view other elements
    // cover most of the bands.
    const QImage surface = rig.frm->renderer().surface().toImage();
    ASSERT_EQ(surface.size(), QSize(518, 440));
    const QRgb back = kFormBackColor;
    // Every pixel row of the surface, inside the band's columns and beside them.
    for (int y = 0; y < surface.height(); ++y) {
        // Two pixel rows share a band: rows 57 and 58 give 0, rows 59 and 60 give 1. Integer
        // division rounds towards zero, so row 56 gives 0 as well, and only the test y >= 57 below
        // keeps it out of band 0. That test and the one against kBandCount also keep band() from
        // being asked for an index outside its range.
        const int k = (y - 57) / 2;
        const QRgb want = (y >= 57 && k < kBandCount) ? band(k).colour : back;
        // Columns 17 and 336 are the first and last of the bands, 16 and 337 their neighbours
        // outside, so a band one pixel too wide or too narrow fails on either side. The ASSERTs
        // stop at the first bad row.
        ASSERT_EQ(surface.pixel(17, y), want) << "row " << y;
        ASSERT_EQ(surface.pixel(336, y), want) << "row " << y;
        ASSERT_EQ(surface.pixel(16, y), back) << "row " << y;
        ASSERT_EQ(surface.pixel(337, y), back) << "row " << y;
    }
}

// A code of 0 means that the game has no use for the key.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers mods;
    int16_t code;
};
// Events made by the program or a test: no native key symbol, Qt's key and keypad flag decide.
const KeyCase kKeys[] = {
    {Qt::Key_Left, Qt::NoModifier, 37},
    {Qt::Key_Right, Qt::NoModifier, 39},
    {Qt::Key_Down, Qt::NoModifier, 40},
    {Qt::Key_Left, Qt::ShiftModifier, 37},
    {Qt::Key_Right, Qt::ControlModifier, 39},
    {Qt::Key_Down, Qt::AltModifier, 40},
    {Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 40},
    // keypad with NumLock on
    {Qt::Key_4, Qt::KeypadModifier, 100},
    {Qt::Key_5, Qt::KeypadModifier, 101},
    {Qt::Key_6, Qt::KeypadModifier, 102},
    {Qt::Key_5, Qt::KeypadModifier | Qt::ShiftModifier, 101},
    // keypad with NumLock off, as X11 reports it
    {Qt::Key_Left, Qt::KeypadModifier, 100},
    {Qt::Key_Clear, Qt::KeypadModifier, 101},
    {Qt::Key_Right, Qt::KeypadModifier, 102},
    {Qt::Key_Clear, Qt::KeypadModifier | Qt::ControlModifier, 101},
    // keys that do nothing
    {Qt::Key_4, Qt::NoModifier, 0},
    {Qt::Key_5, Qt::NoModifier, 0},
    {Qt::Key_Clear, Qt::NoModifier, 0},
    {Qt::Key_Down, Qt::KeypadModifier, 0},  // keypad 2
    {Qt::Key_Up, Qt::NoModifier, 0},
    {Qt::Key_2, Qt::KeypadModifier, 0},
    {Qt::Key_A, Qt::NoModifier, 0},
    {Qt::Key_Space, Qt::NoModifier, 0},
    {Qt::Key_Shift, Qt::ShiftModifier, 0},
};

// The last argument is the key symbol, and 0 stands for none. Then the keypad flag alone tells a
// keypad digit from the one in the main row: Key_4 gives 100 with the flag and 0 without it.
// Shift, Control and Alt must not change the answer.
TEST(Keys, QtKeysBecomeTheGamesCodes) {
    for (const KeyCase& k : kKeys)
        EXPECT_EQ(windows::gameKeyCode(k.key, k.mods, 0), k.code)
            << "key " << std::hex << k.key << " mods " << k.mods.toInt();
}

// Real key presses as the platforms deliver them, measured: X11 (xcb) sets the keypad flag and
// gives the keyboard's key code as scan code; Qt's Wayland platform leaves the flag out, and a
// virtual keyboard (wtype) gives every key the code it likes. Both report the key symbol.
struct NativeKeyCase {
    // Goes into the failure message, since the same Qt key turns up in several rows.
    const char* what;
    int key;
    Qt::KeyboardModifiers mods;
    quint32 scanCode;
    quint32 keysym;
    int16_t code;
};
// Without the keypad flag the symbol has to decide: Key_Left with no modifier is 37 for symbol
// 0xff51 but 100 for 0xff96. The scan code cannot help, as the wtype rows give code 9 to keys with
// different answers.
const NativeKeyCase kNativeKeys[] = {
    // X11
    {"x11 Left", Qt::Key_Left, Qt::NoModifier, 113, 0xff51, 37},
    {"x11 Right", Qt::Key_Right, Qt::NoModifier, 114, 0xff53, 39},
    {"x11 Down", Qt::Key_Down, Qt::NoModifier, 116, 0xff54, 40},
    {"x11 shift Down", Qt::Key_Down, Qt::ShiftModifier, 116, 0xff54, 40},
    {"x11 KP4 numlock", Qt::Key_4, Qt::KeypadModifier, 83, 0xffb4, 100},
    {"x11 KP5 numlock", Qt::Key_5, Qt::KeypadModifier, 84, 0xffb5, 101},
    {"x11 KP6 numlock", Qt::Key_6, Qt::KeypadModifier, 85, 0xffb6, 102},
    {"x11 KP4", Qt::Key_Left, Qt::KeypadModifier, 83, 0xff96, 100},
    {"x11 KP5", Qt::Key_Clear, Qt::KeypadModifier, 84, 0xff9d, 101},
    {"x11 KP6", Qt::Key_Right, Qt::KeypadModifier, 85, 0xff98, 102},
    {"x11 KP2", Qt::Key_Down, Qt::KeypadModifier, 88, 0xff99, 0},
    {"x11 KP2 numlock", Qt::Key_2, Qt::KeypadModifier, 88, 0xffb2, 0},
    {"x11 digit 4", Qt::Key_4, Qt::NoModifier, 13, 0x34, 0},
    {"x11 Up", Qt::Key_Up, Qt::NoModifier, 111, 0xff52, 0},
    // Wayland, a real keyboard's codes
    {"wayland Left", Qt::Key_Left, Qt::NoModifier, 113, 0xff51, 37},
    {"wayland Down", Qt::Key_Down, Qt::NoModifier, 116, 0xff54, 40},
    {"wayland KP4 numlock", Qt::Key_4, Qt::NoModifier, 83, 0xffb4, 100},
    {"wayland KP5 numlock", Qt::Key_5, Qt::NoModifier, 84, 0xffb5, 101},
    {"wayland KP6 numlock", Qt::Key_6, Qt::NoModifier, 85, 0xffb6, 102},
    {"wayland KP4", Qt::Key_Left, Qt::NoModifier, 83, 0xff96, 100},
    {"wayland KP5", Qt::Key_Clear, Qt::NoModifier, 84, 0xff9d, 101},
    {"wayland KP6", Qt::Key_Right, Qt::NoModifier, 85, 0xff98, 102},
    {"wayland KP2", Qt::Key_Down, Qt::NoModifier, 88, 0xff99, 0},
    {"wayland digit 5", Qt::Key_5, Qt::NoModifier, 14, 0x35, 0},
    // Wayland through wtype: every key on code 9
    {"wtype KP5 numlock", Qt::Key_5, Qt::NoModifier, 9, 0xffb5, 101},
    {"wtype KP5", Qt::Key_Clear, Qt::NoModifier, 9, 0xff9d, 101},
    {"wtype Right", Qt::Key_Right, Qt::NoModifier, 9, 0xff53, 39},
    {"wtype KP2", Qt::Key_Down, Qt::NoModifier, 9, 0xff99, 0},
    {"wtype F5", Qt::Key_F5, Qt::NoModifier, 9, 0xffc2, 0},
};

TEST(Keys, NativeKeysBecomeTheGamesCodesOnX11AndWayland) {
    for (const NativeKeyCase& k : kNativeKeys) {
        // The symbol travels as the event's native virtual key and the trailing 0 is its native
        // modifiers. This calls the overload that takes a whole event, the one the tests above
        // leave out.
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.scanCode, k.keysym, 0);
        EXPECT_EQ(windows::gameKeyCode(press), k.code) << k.what;
    }
}

// Every rule's symbol and Qt key lead to the same code.
TEST(Keys, EveryRuleAnswersTheSameBySymbolAndByQtKey) {
    for (const windows::KeyRule& rule : windows::keyRules()) {
        // Each rule is asked three ways: symbol with the flag its kind of key carries, symbol
        // without the flag, and Qt key with the flag but no symbol. The second way is the keypad
        // without its flag, which must still be known by symbol. A rule added to keyRules is
        // covered here without a new row.
        const Qt::KeyboardModifiers mods = rule.keypad ? Qt::KeypadModifier : Qt::NoModifier;
        EXPECT_EQ(windows::gameKeyCode(rule.key, mods, rule.keysym), rule.code) << rule.keysym;
        EXPECT_EQ(windows::gameKeyCode(rule.key, Qt::NoModifier, rule.keysym), rule.code)
            << rule.keysym;
        EXPECT_EQ(windows::gameKeyCode(rule.key, mods, 0), rule.code) << rule.keysym;
    }
}

// ---------------------------------------------------------------- the window itself

TEST(Window, CaptionSizeIconAndFocus) {
    Rig rig;
    EXPECT_EQ(rig.frm->windowTitle(), QStringLiteral("Mirelo"));
    EXPECT_EQ(rig.frm->view()->size(), QSize(518, 440));
    // Equal smallest and largest sizes mean that the user cannot resize the window.
    EXPECT_EQ(rig.frm->minimumSize(), rig.frm->maximumSize());
    EXPECT_FALSE(rig.frm->windowIcon().isNull());
    EXPECT_EQ(rig.frm->view()->focusPolicy(), Qt::NoFocus);
    // No element of the window can take the keyboard from it.
    for (QWidget* w : rig.frm->findChildren<QWidget*>())
        if (w->isVisible() && !qobject_cast<QMenu*>(w)) {
            // Menus are passed over because an open menu needs the keyboard for its own choices. A
            // new child widget with Qt's usual focus policy for buttons or edit fields would fail
            // here, and could take key presses away from the game.
            EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
        }
}

// An item is named by its group and index, and the index is not its position in the menu: mnu_1
// has indexes 0, 1, 2, 5, 9 and 10 for six entries. An empty text marks a separator, and an empty
// shortcut means that there must be none.
struct MenuCase {
    windows::MenuGroup group;
    int index;
    const char* text;
    const char* shortcut;
    bool checked;
};
using G = windows::MenuGroup;
const MenuCase kMenu[] = {
    {G::mnu, 0, "メニュー(&M)", "", false},
    {G::mnu_1, 0, "最初からスタート(&S)", "", false},
    {G::mnu_1, 1, "一時停止(&J)", "F5", false},
    {G::mnu_1, 2, "", "", false},
    {G::mnu_1, 5, "ハイスコア(&H)", "", false},
    {G::mnu_1, 9, "", "", false},
    {G::mnu_1, 10, "終了(&X)", "", false},
    {G::mnu, 1, "設定(&S)", "", false},
    {G::mnu_2, 0, "WAVE音を鳴らす", "", true},
    {G::mnu_2, 1, "背景をかえる", "", false},
    {G::mnu_2, 2, "レベル", "", false},
    {G::mnu_4, 1, "1", "", true},
    {G::mnu_4, 5, "5", "", false},
    {G::mnu_4, 9, "9", "", false},
    {G::mnu, 2, "ヘルプ(&H)", "", false},
    {G::mnu_3, 0, "目次(&C)", "F1", false},
    {G::mnu_3, 1, "", "", false},
    {G::mnu_3, 2, "バージョン情報(&A)", "", false},
};

TEST(Window, MenuTreeAtDesign) {
    Rig rig;
    for (const MenuCase& m : kMenu) {
        QAction* a = rig.frm->menuItem(m.group, m.index);
        ASSERT_NE(a, nullptr) << m.text;
        EXPECT_EQ(a->text(), QString::fromUtf8(m.text));
        // This ties the two together both ways: a row without text must be a separator, and a row
        // with text must not be one.
        EXPECT_EQ(a->isSeparator(), *m.text == '\0');
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(m.shortcut)) << m.text;
        EXPECT_EQ(a->isChecked(), m.checked) << m.text;
    }
    // The bar holds the three menus in order; the level menu opens from the settings menu.
    const QList<QAction*> bar = rig.frm->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    // Position 2 of the settings menu is the level entry. kMenu samples only levels 1, 5 and 9, so
    // the count is what shows that there are nine.
    EXPECT_EQ(bar[1]->menu()->actions().at(2)->menu()->actions().size(), 9);
    // Separators count as actions: four commands and two separators make six, and in the help menu
    // two commands and one separator make three.
    EXPECT_EQ(bar[0]->menu()->actions().size(), 6);
    EXPECT_EQ(bar[2]->menu()->actions().size(), 3);
}

// ---------------------------------------------------------------- what is painted

QImage grabView(Rig& rig) {
    // The tests write straight into game.screen, so the view is brought up to date before it is
    // grabbed. The change to RGB32 makes every pixel opaque and directly comparable with a qRgb
    // value.
    rig.frm->flushScreen();
    return rig.frm->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The fixed coordinates follow from kPlaces: Shape1(0) at 5280, 2880 twips begins at pixel 352,
// 192, and its last column is 352 + 153 - 1 = 504. Moving a shape in the layout means working
// these numbers out again.
TEST(Painting, ShapesAndBandsShowTheirColours) {
    Rig rig;
    const QImage img = grabView(rig);
    // Shape1(0): orange inside a black border (at 352..504, 192..424).
    EXPECT_EQ(img.pixel(352, 200), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(356, 195), qRgb(255, 128, 0));
    EXPECT_EQ(img.pixel(356, 192), qRgb(0, 0, 0));
    // Shape1(1): blue with an orange line on every eighth row, bordered in black (208..416).
    int orangeRows = 0;
    // The loop leaves out the border rows 208 and 416. The orange rows run from 212 to 412 in
    // steps of eight, (412 - 212) / 8 + 1 = 26 of them. The count is needed beside the remainder
    // test, which would also pass if some lines, or all of them, were missing.
    for (int y = 209; y < 416; ++y) {
        const QRgb c = img.pixel(500, y);
        if (c == qRgb(255, 128, 0)) {
            ++orangeRows;
            EXPECT_EQ(y % 8, 4);
        } else {
            EXPECT_EQ(c, qRgb(0, 0, 255)) << y;
        }
    }
    EXPECT_EQ(orangeRows, 26);
    EXPECT_EQ(img.pixel(500, 208), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(500, 416), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(504, 300), qRgb(0, 0, 0));
    // The bands between two columns, where nothing covers them.
    EXPECT_EQ(img.pixel(55, 201), windows::layout::band(72).colour);
    // Band numbers come from the same sum as in the band test: (300 - 57) / 2 is 121, the band on
    // rows 299 and 300.
    EXPECT_EQ(img.pixel(55, 300), windows::layout::band(121).colour);
}

TEST(Painting, SpritesShowWhatLiesBehindAndHigherIndexesInFront) {
    Rig rig;
    rig.emptyBoard();
    Screen& s = rig.game.screen;
    // Two sprites on the same cell of the open board.
    for (int k : {5, 10}) {
        // Starts from a fresh Sprite so that nothing left from the board shows through. Sprite 5
        // gets picture 0 and sprite 10 picture 4; the higher index is painted later and so lies in
        // front.
        s.Spright[k] = Sprite{};
        s.Spright[k].picture = static_cast<int16_t>(k == 5 ? 0 : 4);
        s.Spright[k].left = 960;
        s.Spright[k].top = 2400;
        s.Spright[k].visible = true;
    }
    const QImage img = grabView(rig);
    const QImage front = platform::masterPicture(4).convertToFormat(QImage::Format_ARGB32);
    const QImage back = platform::masterPicture(0).convertToFormat(QImage::Format_ARGB32);
    // 960 and 2400 twips, divided by 15.
    const QPoint origin(64, 160);
    int checked = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb f = front.pixel(x, y), b = back.pixel(x, y);
            const QRgb got = img.pixel(origin + QPoint(x, y));
            // Three cases have a certain answer: an opaque front pixel hides the rest, a clear one
            // over an opaque back pixel shows the back sprite, and two clear ones show the band
            // behind. Half-clear pixels would be blends and are not judged.
            if (qAlpha(f) == 255) {
                EXPECT_EQ(got, f | 0xff000000u) << x << "," << y;
                ++checked;
            } else if (qAlpha(f) == 0 && qAlpha(b) == 255) {
                EXPECT_EQ(got, b | 0xff000000u) << x << "," << y;
                ++checked;
            } else if (qAlpha(f) == 0 && qAlpha(b) == 0) {
                EXPECT_EQ(got, windows::layout::band((origin.y() + y - 57) / 2).colour);
                ++checked;
            }
        }
    // Guards against a test that passes because it skipped nearly everything: of the 32 x 32 =
    // 1024 pixels more than 500 must have met one of the three cases.
    EXPECT_GT(checked, 500);
}

TEST(Painting, AStretchedSpriteFillsItsRectangle) {
    Rig rig;
    rig.emptyBoard();
    Screen& s = rig.game.screen;
    // 2000 twips are 133.3 pixels and come out as 133, so the 32 source columns are spread
    // unevenly; 960 twips make 64 rows, exactly two for each source row.
    s.Spright[3] = Sprite{14, 960, 1920, 2000, 960, true, true};
    const QImage img = grabView(rig);
    const QImage pic = platform::masterPicture(14).convertToFormat(QImage::Format_ARGB32);
    const QRect r = windows::pxRect(960, 1920, 2000, 960);  // 64,128 133 x 64
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            // Nearest neighbour: the source pixel under the target pixel's centre (or its edge).
            const QRgb got = img.pixel(r.topLeft() + QPoint(x, y));
            // Centre and edge can name different source columns. At x = 4 the centre gives 9 * 32
            // / 266 = 1 and the edge 4 * 32 / 133 = 0, and either is accepted. Down the picture
            // both formulas give y / 2, so there the rows must match exactly.
            const QRgb centre =
                pic.pixel((2 * x + 1) * 32 / (2 * r.width()), (2 * y + 1) * 32 / (2 * r.height()));
            const QRgb edge = pic.pixel(x * 32 / r.width(), y * 32 / r.height());
            // Only where both candidates are opaque is the colour known for sure; elsewhere the
            // background may show. The ASSERT ends the test at the first wrong pixel, which avoids
            // thousands of messages from a 133 x 64 picture.
            if (qAlpha(centre) == 255 && qAlpha(edge) == 255) {
                ASSERT_TRUE(got == centre || got == edge) << x << "," << y;
            }
        }
}

}  // namespace
}  // namespace mirelo::test
