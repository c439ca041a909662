// The game window's elements as data: where each one stands, what it shows and what lies in front.
#include "windows/mainfrm_layout.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "windows/colours.h"

namespace mirelo::windows::layout {

using namespace core;

namespace {

using namespace colours;

using E = Element;
using L = Look;
using P = Picture;
using T = Text;

// Front to back. Where two elements do not overlap their order does not show, but it is kept as
// the window was laid out.
const Row kRows[] = {
    {E::Img, 0, 0, L::Bitmap, 5280, 240, 2295, 1815},
    {E::Waku, 8, 8, L::Picture, 7560, 240, 240, 6135, 0, P::Waku, -1},
    {E::Waku, 1, 1, L::Picture, 5040, 240, 240, 6135, 0, P::Waku, -1},
    {E::RankinLbl, 1, 1, L::Readout, 5475, 4440, 0, 0, 0, P::None, 0, kWhite, 0, T::Rankin},
    {E::RankinLbl, 0, 0, L::Readout, 5520, 4440, 0, 0, 0, P::None, 0, kRed, 0, T::Rankin},
    {E::Label1, 4, 4, L::Readout, 5355, 3240, 0, 0, 0, P::None, 0, kYellow, 0, T::Fixed, "Score"},
    {E::Label1, 0, 0, L::Readout, 5400, 3240, 0, 0, 0, P::None, 0, kBlack, 0, T::Fixed, "Score"},
    {E::Label1, 5, 5, L::Readout, 5355, 4080, 0, 0, 0, P::None, 0, kWhite, 0, T::Fixed, QT_TRANSLATE_NOOP("MainFrm", "Rank-in")},
    {E::Label1, 1, 1, L::Readout, 5400, 4080, 0, 0, 0, P::None, 0, kRed, 0, T::Fixed, QT_TRANSLATE_NOOP("MainFrm", "Rank-in")},
    {E::Label1, 6, 6, L::Readout, 5355, 4920, 0, 0, 0, P::None, 0, kYellow, 0, T::Fixed, "Level"},
    {E::Label1, 2, 2, L::Readout, 5400, 4920, 0, 0, 0, P::None, 0, kBlack, 0, T::Fixed, "Level"},
    {E::Label1, 7, 7, L::Readout, 5355, 5640, 0, 0, 0, P::None, 0, kYellow, 0, T::Fixed, QT_TRANSLATE_NOOP("MainFrm", "Chance")},
    {E::Label1, 3, 3, L::Readout, 5400, 5640, 0, 0, 0, P::None, 0, kBlack, 0, T::Fixed, QT_TRANSLATE_NOOP("MainFrm", "Chance")},
    {E::ScoreLbl, 1, 1, L::Readout, 5475, 3600, 0, 0, 0, P::None, 0, kWhite, 0, T::Score},
    {E::ScoreLbl, 0, 0, L::Readout, 5520, 3600, 0, 0, 0, P::None, 0, kBlack, 0, T::Score},
    {E::ChanceLbl, 1, 1, L::Readout, 7030, 5880, 0, 0, 0, P::None, 0, kWhite, 0, T::Chance},
    {E::LevelLbl, 1, 1, L::Readout, 7095, 5160, 0, 0, 0, P::None, 0, kWhite, 0, T::Level},
    {E::ChanceLbl, 0, 0, L::Readout, 7080, 5880, 0, 0, 0, P::None, 0, kBlack, 0, T::Chance},
    {E::LevelLbl, 0, 0, L::Readout, 7140, 5160, 0, 0, 0, P::None, 0, kBlack, 0, T::Level},
    {E::Shape1, 1, 1, L::Hatched, 5280, 3120, 2295, 3135, 0, P::None, 0, kBlue, kOrange},
    {E::Shape1, 0, 0, L::Solid, 5280, 2880, 2295, 3495, 0, P::None, 0, kOrange},
    {E::Img, 1, 1, L::Bitmap, 5280, 2040, 2295, 810},
    {E::msgLbl, 0, 0, L::Message, 0, 0, 0, 0, 0, P::None, 0, kYellow, 0, T::Message},
    {E::msgLbl, 1, 1, L::Message, 0, 0, 0, 0, 0, P::None, 0, kBlack, 0, T::Message},
    {E::Waku, 12, 12, L::Picture, 480, 0, 240, 240, 0, P::Waku, -1},
    {E::Waku, 11, 11, L::Picture, 1920, 0, 240, 240, 0, P::Waku, -1},
    {E::Waku, 13, 13, L::Picture, 3130, 0, 240, 240, 0, P::Waku, -1},
    {E::Waku, 14, 14, L::Picture, 4560, 0, 240, 240, 0, P::Waku, -1},
    {E::Waku, kSpoutIndex, kSpoutIndex, L::Spout, 360, 840, 240, 240, 0, P::Waku, -1},
    {E::Waku, 16, 16, L::Picture, 240, 240, 4815, 735, 0, P::Waku, -1},
    {E::Waku, 0, 0, L::Picture, 0, 240, 240, 6135, 0, P::Waku, -1},
    {E::Master, 18, 14, L::Store, 0, 7680, 480, 480, 480, P::Master, -1},
    {E::Saru, 1, 1, L::Store, 1080, 6720, 480, 480, 0, P::Saru, -1},
    {E::Saru, 0, 0, L::Store, 600, 6720, 480, 480, 0, P::Saru, -1},
    {E::Waku, 10, 10, L::Picture, 5040, 0, 240, 240, 0, P::Waku, -1},
    {E::Waku, 9, 9, L::Picture, 5040, 6360, 240, 240, 0, P::Waku, -1},
    {E::Waku, 7, 7, L::Picture, 7560, 6360, 240, 240, 0, P::Waku, -1},
    {E::Waku, 6, 6, L::Picture, 0, 6360, 240, 240, 0, P::Waku, -1},
    {E::Waku, 5, 5, L::Picture, 7560, 0, 240, 240, 0, P::Waku, -1},
    {E::Waku, 4, 4, L::Picture, 0, 0, 240, 240, 0, P::Waku, -1},
    {E::Waku, 3, 3, L::Picture, 240, 6360, 7335, 240, 0, P::Waku, -1},
    {E::Waku, 2, 2, L::Picture, 240, 0, 7335, 240, 0, P::Waku, -1},
    {E::Sara, 6, 0, L::Picture, 240, 5520, 480, 135, 720, P::Tray, 0},
    {E::Master, 13, 0, L::Store, 0, 7200, 480, 480, 480, P::Master, -1},
    {E::SaruM, 0, 0, L::Monkey, 360, 5640, 960, 735, 0, P::Saru, 0},
    {E::Spright, 70, 0, L::Sprite, 0, 0, 480, 480, 0, P::Master, -1},
    {E::BackPic, 0, 0, L::Backdrop, 240, 960, 4815, 5415},
};

using G = MenuGroup;
// Rows go down one menu at a time, so the level rows stand after the whole of mnu_2, not beneath
// their parent, mnu_2(2); a reader has to attach each row by its parent and parentIndex. That pair
// alone does not tell the bar from the first menu: kMenuBar is itself mnu and its parentIndex is
// 0, so mnu(1) and mnu_1(0) carry the same pair. A row whose group is mnu belongs to the bar.
// Indexes may have gaps (mnu_1 goes from 2 to 5), so an index is no position in the menu.
const MenuItem kMenuItems[] = {
    {G::mnu, 0, kMenuBar, 0, QT_TRANSLATE_NOOP("Menu", "メニュー(&M)")},
    {G::mnu_1, 0, G::mnu, 0, QT_TRANSLATE_NOOP("Menu", "最初からスタート(&S)")},
    {G::mnu_1, 1, G::mnu, 0, QT_TRANSLATE_NOOP("Menu", "一時停止(&J)"), "F5", false},
    {G::mnu_1, 2, G::mnu, 0, "-"},
    {G::mnu_1, 5, G::mnu, 0, QT_TRANSLATE_NOOP("Menu", "ハイスコア(&H)")},
    {G::mnu_1, 9, G::mnu, 0, "-"},
    {G::mnu_1, 10, G::mnu, 0, QT_TRANSLATE_NOOP("Menu", "終了(&X)")},
    {G::mnu, 1, kMenuBar, 0, QT_TRANSLATE_NOOP("Menu", "設定(&S)")},
    {G::mnu_2, 0, G::mnu, 1, QT_TRANSLATE_NOOP("Menu", "WAVE音を鳴らす"), nullptr, true},
    {G::mnu_2, 1, G::mnu, 1, QT_TRANSLATE_NOOP("Menu", "背景をかえる"), nullptr, false},
    {G::mnu_2, 2, G::mnu, 1, QT_TRANSLATE_NOOP("Menu", "レベル")},
    // Beyond the game's own items, which keep their places and letters: the player's options and
    // watching a recording.
    {G::mnu_2, 3, G::mnu, 1, "-"},
    {G::mnu_2, 4, G::mnu, 1, QT_TRANSLATE_NOOP("Menu", "オプション(&O)...")},
    {G::mnu_2, 5, G::mnu, 1, QT_TRANSLATE_NOOP("Menu", "記録を見る(&R)...")},
    {G::mnu_4, 1, G::mnu_2, 2, "1", nullptr, true},
    {G::mnu_4, 2, G::mnu_2, 2, "2", nullptr, false},
    {G::mnu_4, 3, G::mnu_2, 2, "3", nullptr, false},
    {G::mnu_4, 4, G::mnu_2, 2, "4", nullptr, false},
    {G::mnu_4, 5, G::mnu_2, 2, "5", nullptr, false},
    {G::mnu_4, 6, G::mnu_2, 2, "6", nullptr, false},
    {G::mnu_4, 7, G::mnu_2, 2, "7", nullptr, false},
    {G::mnu_4, 8, G::mnu_2, 2, "8", nullptr, false},
    {G::mnu_4, 9, G::mnu_2, 2, "9", nullptr, false},
    {G::mnu, 2, kMenuBar, 0, QT_TRANSLATE_NOOP("Menu", "ヘルプ(&H)")},
    {G::mnu_3, 0, G::mnu, 2, QT_TRANSLATE_NOOP("Menu", "目次(&C)"), "F1"},
    {G::mnu_3, 1, G::mnu, 2, "-"},
    {G::mnu_3, 2, G::mnu, 2, QT_TRANSLATE_NOOP("Menu", "バージョン情報(&A)")},
};

// Unrolls each run of kRows into single items, front to back as the table stands, then turns the
// whole list round for painting. The row { Sara, 6, 0 } gives Sara(6), Sara(5), down to Sara(0),
// so after the turn Sara(0) is painted first and Sara(6) over its neighbours.
std::vector<Item> expand() {
    std::vector<Item> frontToBack;
    for (const Row& row : kRows) {
        // A row of one element has first equal to last and gets -1 here, which is never used: the
        // loop ends before its first step.
        const int step = row.first >= row.last ? -1 : 1;
        // A row's left belongs to its lowest index, whichever end of the run lies in front, so
        // offsets are counted from there and not from first.
        const int lowest = std::min(row.first, row.last);
        // The loop has no condition because last is included: the test comes after the item is
        // added. Testing before it would lose the last item of a run, and one-element rows
        // altogether.
        for (int i = row.first;; i += step) {
            // Sara has left 240 and dx 720, so Sara(6) stands at 240 + 720 * 6 = 4560 and Sara(0)
            // at 240. In the run Master(18) to Master(14) the lowest index is 14, so Master(18)
            // stands at 480 * 4 = 1920.
            const int32_t left = row.left + row.dx * (i - lowest);
            // The item points into kRows, which lasts as long as the program, so copying or moving
            // items is harmless. Readout and message rows give a rectangle of no width and height.
            frontToBack.push_back({&row, i, {left, row.top, row.width, row.height}});
            if (i == row.last) break;
        }
    }
    // Later items cover earlier ones when painted, so the backmost must come first: BackPic(0)
    // opens the list and Img(0) closes it.
    std::reverse(frontToBack.begin(), frontToBack.end());
    return frontToBack;
}

}  // namespace

// k is not checked; the bands of the play field are 0 to kBandCount - 1, the last at 850 + 5641 =
// 6491 twips.
Band band(int k) {
    const int32_t i = 1 + kBandStep * k;
    // i / 30.0 is k + 1/30, so rounding just drops the fraction: band 0 gives 80.03 and green 80.
    // Band 175 reaches 255 by itself; from band 176 on the cap holds it there, as qRgb keeps only
    // the low eight bits and 256 would turn to 0.
    const int green = std::min(255, static_cast<int>(roundHalfEven(i / 30.0 + 80.0)));
    return {kBandBaseY + i, qRgb(150, green, 255)};
}

// The switch has no default, so a compiler that warns of unhandled enumerators can point here when
// Element grows.
QString elementName(Element e) {
    switch (e) {
        case E::Img:
            return QStringLiteral("Img");
        case E::Waku:
            return QStringLiteral("Waku");
        case E::RankinLbl:
            return QStringLiteral("RankinLbl");
        case E::Label1:
            return QStringLiteral("Label1");
        case E::ScoreLbl:
            return QStringLiteral("ScoreLbl");
        case E::ChanceLbl:
            return QStringLiteral("ChanceLbl");
        case E::LevelLbl:
            return QStringLiteral("LevelLbl");
        case E::Shape1:
            return QStringLiteral("Shape1");
        case E::msgLbl:
            return QStringLiteral("msgLbl");
        case E::Master:
            return QStringLiteral("Master");
        case E::Saru:
            return QStringLiteral("Saru");
        case E::Sara:
            return QStringLiteral("Sara");
        case E::SaruM:
            return QStringLiteral("SaruM");
        case E::Spright:
            return QStringLiteral("Spright");
        case E::BackPic:
            return QStringLiteral("BackPic");
    }
    // Reached only by a value that is none of the enumerators; the result is then a null string.
    return {};
}

std::span<const Row> rows() { return kRows; }

std::span<const MenuItem> menuItems() { return kMenuItems; }

// The macro only marks the text for translation and returns it as it stands, so the caller has to
// translate it when showing it.
const char* pausedText() { return QT_TRANSLATE_NOOP("MainFrm", "一時停止"); }

// The list is built at the first call and never altered afterwards, so the reference, and the
// pointers find() takes from it, stay valid while the program runs.
const std::vector<Item>& paintOrder() {
    static const std::vector<Item> order = expand();
    return order;
}

// A plain search through the paint order. Each pair of element and index occurs once in kRows, so
// the first match is the only one; a pair the table lacks, such as Waku(17), gives nullptr.
const Item* find(Element e, int index) {
    for (const Item& item : paintOrder())
        if (item.row->element == e && item.index == index) return &item;
    return nullptr;
}

QFont readoutFont() { return gameFont(Face::PGothic, kReadoutPoints, true); }
QFont messageFont() { return gameFont(Face::Mincho, kMessagePoints, true); }
QFont menuFont() { return gameFont(Face::PGothic, kMenuPoints); }

}  // namespace mirelo::windows::layout
