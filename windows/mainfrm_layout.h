// The game window's elements as data: where each one stands, what it shows and what lies in front.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "core/game.h"
#include "windows/window_routines.h"

namespace mirelo::windows::layout {

// Client area of the game window, in twips (518 x 440 pixels).
inline constexpr int32_t kClientWidth = 7770;
inline constexpr int32_t kClientHeight = 6600;

// The window's own background where nothing covers it (the classic button face).
inline constexpr QRgb kFormBackColor = qRgb(192, 192, 192);

// The background bands of the play field, painted once onto the window's drawing surface.
inline constexpr int kBandCount = 189;
inline constexpr int32_t kBandLeft = 250;
inline constexpr int32_t kBandRight = 5055;
inline constexpr int32_t kBandBaseY = 850;  // band k lies at kBandBaseY + 1 + 30 k
inline constexpr int32_t kBandStep = 30;
inline constexpr int kBandStrokePixels = 2;  // the surface's line width
struct Band {
    int32_t y;  // twips
    QRgb colour;
};
// Band k: green 80 + k, capped at 255; red 150, blue 255.
Band band(int k);

enum class Element {
    Img,
    Waku,
    RankinLbl,
    Label1,
    ScoreLbl,
    ChanceLbl,
    LevelLbl,
    Shape1,
    msgLbl,
    Master,
    Saru,
    Sara,
    SaruM,
    Spright,
    BackPic,
};
QString elementName(Element e);
// Waku(15), the spout marker, is the frame piece the game moves.
inline constexpr int kSpoutIndex = 15;

// How an element is drawn.
enum class Look {
    Picture,   // its picture scaled to fill its rectangle
    Bitmap,    // a numbered bitmap resource (from the screen model), scaled to fill
    Monkey,    // SaruM: the monkey pose of the screen model, scaled to fill
    Spout,     // Waku(15): a frame piece whose left edge the screen model moves
    Sprite,    // a tile sprite of the screen model
    Solid,     // Shape1(0): a filled rectangle with a thin border
    Hatched,   // Shape1(1): filled, with horizontal lines across, and a border
    Readout,   // a label sized to its text
    Message,   // a msgLbl label: text, place and visibility from the screen model
    Store,     // a hidden picture store: never drawn
    Backdrop,  // BackPic: the background picture when one is loaded
};

// What a readout or message label shows.
enum class Text { Fixed, Score, Rankin, Level, Chance, Message };

enum class Picture { None, Waku, Tray, Saru, Master };

// One row of the layout: an element or a run of an element array. A run lists its indexes in
// drawing order from front to back, `first` frontmost; `dx` is how far each following index
// stands to the right of the one before (in index order), from `left` of the lowest index.
struct Row {
    Element element;
    int first;
    int last;
    Look look;
    int32_t left, top, width, height;  // twips; for readouts only left and top count
    int32_t dx = 0;
    Picture picture = Picture::None;
    int pictureIndex = 0;  // the piece or pose shown; -1: the element's own index
    QRgb colour = 0;       // label text, or a shape's fill
    QRgb lineColour = 0;   // Shape1(1)'s lines
    Text text = Text::Fixed;
    const char* fixedText = nullptr;
};

// The whole window from front to back, as its elements overlap.
std::span<const Row> rows();

// One element expanded from a row, with its own index and rectangle.
struct Item {
    const Row* row;
    int index;
    core::TwipRect rect;
};
// Every element from back to front: the order in which the window paints.
const std::vector<Item>& paintOrder();
// The item of one element, or nullptr.
const Item* find(Element e, int index);

// "一時停止" over the board while the game is paused (the player's option), in front of every
// element, in the look of the game's captions: the coloured text and its shadow a little to the
// right, centred on the board at `kPausedTop`. With high contrast (the player's option) this
// caption and the game's own ("You lose", "Game Over") are dark on a light shadow, which reads at
// 4.5:1 or better where they stand on the board's bands.
inline constexpr int32_t kPausedTop = 2400;
inline constexpr int32_t kPausedCentre = 240 + 4815 / 2;  // the middle of BackPic
inline constexpr int32_t kPausedShadowTwips = 50;
struct CaptionColours {
    QRgb text;
    QRgb shadow;
};
inline constexpr CaptionColours kCaptionColours{qRgb(255, 255, 0), qRgb(0, 0, 0)};
inline constexpr CaptionColours kContrastCaptionColours{qRgb(0, 0, 128), qRgb(255, 255, 255)};
const char* pausedText();  // marked for translation in the "MainFrm" context

// Fonts of the labels.
inline constexpr double kReadoutPoints = 15.75;  // "ＭＳ Ｐゴシック" bold
inline constexpr double kMessagePoints = 27.75;  // "ＭＳ 明朝" bold
QFont readoutFont();
QFont messageFont();
// The menus read in the window's Japanese face, as menus do on a Japanese desktop; it is the
// readouts' face, so no other font has to be found for the menus' kana and kanji.
inline constexpr double kMenuPoints = 9.0;  // "ＭＳ Ｐゴシック"
QFont menuFont();

// Shape1(1)'s horizontal lines: one pixel in every eight, counted from the client area's top.
inline constexpr int kHatchPeriod = 8;
inline constexpr int kHatchPhase = 4;
// Shape borders are one pixel wide and black.
inline constexpr QRgb kBorderColour = qRgb(0, 0, 0);

// The menu bar. Each item belongs to an item array with one click handler that receives the
// item's index; mnu(0..2) are the menus themselves.
enum class MenuGroup { mnu, mnu_1, mnu_2, mnu_4, mnu_3 };
struct MenuItem {
    MenuGroup group;
    int index;
    MenuGroup parent;  // the menu it opens from: mnu(k), or mnu_2(2) for the levels
    int parentIndex;
    const char* text;  // "&" marks the access key; "-" is a separator
    const char* shortcut = nullptr;
    bool checkedAtDesign = false;
};
inline constexpr MenuGroup kMenuBar = MenuGroup::mnu;  // parent of the three menus
// The whole tree in display order.
std::span<const MenuItem> menuItems();

}  // namespace mirelo::windows::layout
