// The hi-score window Rank: the ranking table drawn as labels and rules, and the name box.
#include "windows/rank.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ranking_file.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "windows/window_routines.h"
#include "windows/colours.h"
#include "windows/twips.h"

namespace mirelo::windows {

using namespace core;

namespace {

using namespace colours;
// The window and the name box are both filled with this colour, so the box has no visible edge of
// its own on the page.
constexpr QRgb kBackground = kLightViolet;

// The colour of each row's place number and underlines, best first.
constexpr QRgb kRowColours[kRankCount] = {kRed, kBlue, kMagenta, kBlack, kBlack};

// With high contrast (the player's option): the texts whose colours read under 4.5:1 on the
// window's light violet, in darker ones of the same hue that read at 5:1 or better.
struct ContrastColour {
    const char* name;  // a label, or "YourName" for the name box
    QRgb colour;
};
constexpr QRgb kNavy = qRgb(0, 0, 128);
constexpr ContrastColour kContrastColours[] = {
    {"Label1_15", kNavy},                // "Please Your Name", yellow
    {"YourName", kNavy},                 // the name being typed, yellow
    {"Label1_14", qRgb(128, 0, 0)},      // place 1, red
    {"Label1_12", qRgb(128, 0, 128)},    // place 3, magenta
};
// Matches by name, not by colour, so only the widgets in the table above change and the rest keep
// their design colour. The option is read while the window is being built, so a window already
// open keeps the colours it started with.
QRgb shownColour(const char* name, QRgb colour) {
    if (!platform::programOptions().options().highContrast) return colour;
    for (const ContrastColour& c : kContrastColours)
        if (qstrcmp(c.name, name) == 0) return c.colour;
    return colour;
}

// What fills a label: fixed text, or one field of one ranking entry.
enum class Fill { Text, Name, Score, Level };

// Positions and sizes are in twips and become pixels only when the widget is placed. The last
// three members have defaults, so a plain text label can stop at `centred`. For every `fill` but
// Text, `text` is not used and `entry` is the index into the ranking.
struct LabelSpec {
    const char* name;
    int left, top;
    int width, height;  // 0 x 0: sized to its text
    const char* text;
    Face face;
    double points;
    bool bold, italic;
    QRgb colour;
    bool centred;
    Fill fill = Fill::Text;
    int entry = 0;
    bool hiddenAtStart = false;
};

constexpr double kMincho = 15.75;
constexpr double kGothic = 11.25;
constexpr double kTitle = 27.75;

// One cell of the table in row k, counted from 0. The top is kRowTop + kRowStep * k, so k = 2
// gives 1440 + 960 = 2400. The width is fixed, because the text is centred inside the column and
// its length changes with the entry.
constexpr LabelSpec entryLabel(const char* name, Fill fill, int k, int left, int width) {
    return {name,          left,    rank_layout::kRowTop + rank_layout::kRowStep * k,
            width,         225,     "",
            Face::PGothic, kGothic, false,
            true,          kBlack,  true,
            fill,          k};
}
// A place digit, sized to its text. Each digit is listed twice: the coloured one comes first and
// so lies in front, and the white one sits 45 or 50 twips further right behind it, which gives the
// digit a light edge.
constexpr LabelSpec placeLabel(const char* name, int left, int top, const char* digit, QRgb c) {
    return {name, left, top, 0, 0, digit, Face::PMincho, kMincho, true, false, c, false};
}

// Front to back: a label listed earlier is drawn in front of one listed later.
const LabelSpec kLabels[] = {
    {"Label1_15", 1080, 3720, 0, 0, QT_TRANSLATE_NOOP("Rank", "Please Your Name"), Face::PMincho,
     kMincho, true, false, kYellow, false, Fill::Text, 0, true},
    entryLabel("LevelLbl_0", Fill::Level, 0, 5160, 975),
    entryLabel("LevelLbl_1", Fill::Level, 1, 5160, 975),
    entryLabel("LevelLbl_2", Fill::Level, 2, 5160, 975),
    entryLabel("LevelLbl_3", Fill::Level, 3, 5160, 975),
    entryLabel("LevelLbl_4", Fill::Level, 4, 5160, 975),
    entryLabel("ScoreLbl_0", Fill::Score, 0, 3240, 1935),
    entryLabel("ScoreLbl_1", Fill::Score, 1, 3240, 1935),
    entryLabel("ScoreLbl_2", Fill::Score, 2, 3240, 1935),
    entryLabel("ScoreLbl_3", Fill::Score, 3, 3240, 1935),
    entryLabel("ScoreLbl_4", Fill::Score, 4, 3240, 1935),
    entryLabel("NameLbl_0", Fill::Name, 0, 840, 2415),
    entryLabel("NameLbl_1", Fill::Name, 1, 840, 2415),
    entryLabel("NameLbl_2", Fill::Name, 2, 840, 2415),
    entryLabel("NameLbl_3", Fill::Name, 3, 840, 2415),
    entryLabel("NameLbl_4", Fill::Name, 4, 840, 2415),
    placeLabel("Label1_14", 435, 1320, "1", kRowColours[0]),
    placeLabel("Label1_13", 430, 1800, "2", kRowColours[1]),
    placeLabel("Label1_12", 430, 2280, "3", kRowColours[2]),
    placeLabel("Label1_11", 430, 2760, "4", kRowColours[3]),
    placeLabel("Label1_10", 430, 3240, "5", kRowColours[4]),
    placeLabel("Label1_2", 480, 1320, "1", kWhite),
    placeLabel("Label1_3", 480, 1800, "2", kWhite),
    placeLabel("Label1_4", 480, 2280, "3", kWhite),
    placeLabel("Label1_5", 480, 2760, "4", kWhite),
    placeLabel("Label1_6", 480, 3240, "5", kWhite),
    {"Label1_7", 1560, 840, 0, 0, "Name", Face::PMincho, kMincho, true, false, kBlack, false},
    {"Label1_8", 3840, 840, 0, 0, "Score", Face::PMincho, kMincho, true, false, kBlack, false},
    {"Label1_9", 5280, 840, 0, 0, "Level", Face::PMincho, kMincho, true, false, kBlack, false},
    {"Label1_1", 600, 120, 0, 0, QT_TRANSLATE_NOOP("Rank", "Hi-Score Rank Top 5"), Face::PMincho,
     kTitle, true, false, kBlack, false},
    {"Label1_0", 645, 120, 0, 0, QT_TRANSLATE_NOOP("Rank", "Hi-Score Rank Top 5"), Face::PMincho,
     kTitle, true, false, kWhite, false},
};

// The text the name box opens with: a player who only presses Enter is entered under it.
constexpr char kNameBoxText[] = QT_TRANSLATE_NOOP("Rank", "Youre Name");

struct Button {
    int left, top, width, height;
    const char* caption;
};
constexpr Button kCommand1{5280, 3840, 975, 375, QT_TRANSLATE_NOOP("Rank", "閉じる")};

// The row underlines: three columns per row, coloured by row.
struct Column {
    int x1, x2;
};
// The columns are name, score and level. Each underline stays clear of the upright rules at 840,
// 3240 and 5160, so a moved rule needs its neighbours here moved too.
constexpr Column kUnderlineColumns[3] = {{1080, 3000}, {3480, 4920}, {5280, 6000}};

// The 19 lines are four fixed rules, one level and three upright, followed by 3 columns of 5
// underlines. The order is the index order that kLines promises, so new lines cannot be slipped in
// between.
constexpr std::array<rank_layout::Line, 19> buildLines() {
    std::array<rank_layout::Line, 19> lines{{
        {"Line1_0", 360, 1200, 6120, 1200, 0, 0, 0},
        {"Line1_1", 840, 840, 840, 3600, 0, 0, 0},
        {"Line1_2", 3240, 840, 3240, 3600, 0, 0, 0},
        {"Line1_3", 5160, 840, 5160, 3600, 0, 0, 0},
    }};
    constexpr const char* names[15] = {"Line1_4",  "Line1_5",  "Line1_6",  "Line1_7",  "Line1_8",
                                       "Line1_9",  "Line1_10", "Line1_11", "Line1_12", "Line1_13",
                                       "Line1_14", "Line1_15", "Line1_16", "Line1_17", "Line1_18"};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < kRankCount; ++k) {
            // 240 twips under the top of the row. Row 2 has its labels from 2400 to 2625 and its
            // underline at 2640, just below them.
            const int y = 1680 + 480 * k;
            // Taken straight from the row colours and not through shownColour(), so the underlines
            // stay the same with high contrast on.
            const QRgb colour = kRowColours[k];
            // Runs down one column before starting the next. Column 1, row 2 lands in slot 4 + 5 +
            // 2 = 11 and takes names[7], which is "Line1_11"; the last slot is 4 + 10 + 4 = 18.
            // The fives here have to agree with kRankCount.
            lines[4 + 5 * c + k] = {names[5 * c + k],
                                    kUnderlineColumns[c].x1,
                                    y,
                                    kUnderlineColumns[c].x2,
                                    y,
                                    qRed(colour),
                                    qGreen(colour),
                                    qBlue(colour)};
        }
    return lines;
}

// Sets the colour for all three palette groups. With only the active one set, the widget would
// change colour when the window loses the focus or the widget is disabled.
void setColour(QWidget& widget, QPalette::ColorRole role, QRgb colour) {
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Active, role, QColor(colour));
    pal.setColor(QPalette::Inactive, role, QColor(colour));
    pal.setColor(QPalette::Disabled, role, QColor(colour));
    widget.setPalette(pal);
}

// Names are kept in the ranking as encoded bytes and are decoded here for display. Text labels
// have no field, so Fill::Text gives an empty string.
QString fieldText(const RankRec& rec, Fill fill) {
    switch (fill) {
        case Fill::Name:
            return platform::decodeName(rec.Name);
        case Fill::Score:
            return QString::number(rec.Score);
        case Fill::Level:
            return QString::number(rec.Level);
        case Fill::Text:
            break;
    }
    return {};
}

// Keeps the name box's Enter for the window: the typed character 13 closes it.
class EnterCloses : public QObject {
public:
    // The dialog is also the parent, so the filter lives exactly as long as the window it closes.
    EnterCloses(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the keypad; both have to be
            // tested.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // accept() ends in the virtual done(), so Enter stores the name by the same path
                // as the close button.
                dialog_->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* dialog_;
};

}  // namespace

const std::array<rank_layout::Line, 19> rank_layout::kLines = buildLines();

// There is no Intermediate answer: an edit is either taken or refused, so typing cannot leave the
// box holding a half-valid name. The conversion comes before the test, so that a character which
// only needs replacing is not refused. `input` is a reference, and the box takes over the changed
// text.
QValidator::State NameValidator::validate(QString& input, int& /*pos*/) const {
    // One character for one, so the cursor stays where it is.
    input = platform::inputMethodToCodePage(input);
    return platform::isStorableName(input) ? Acceptable : Invalid;
}

// Keeps a reference to `ranking`, which therefore has to outlive the window: storeName() writes
// into it. The labels are filled once here and do not follow later changes to the table.
// CustomizeWindowHint drops the default title bar parts, so only those named after it appear.
Rank::Rank(Ranking& ranking, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ranking_(ranking) {
    setObjectName("Rank");
    setWindowTitle(QCoreApplication::translate("Rank", "ハイスコアランク"));
    setWindowIcon(platform::rankIcon());
    setFixedSize(px(rank_layout::kClientWidth), px(rank_layout::kClientHeight));
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    setColour(*this, QPalette::Window, kBackground);

    // Created back to front, so that a later (front) sibling covers an earlier one.
    for (auto it = std::rbegin(kLabels); it != std::rend(kLabels); ++it) {
        const LabelSpec& item = *it;
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(item.name));
        label->setFont(gameFont(item.face, item.points, item.bold, item.italic));
        setColour(*label, QPalette::WindowText, shownColour(item.name, item.colour));
        label->setAutoFillBackground(false);
        label->setAlignment((item.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        label->setText(item.fill == Fill::Text ? QCoreApplication::translate("Rank", item.text)
                                               : fieldText(ranking_[item.entry], item.fill));
        if (item.width > 0) {
            label->setGeometry(pxRect(item.left, item.top, item.width, item.height));
        } else {
            label->move(pxPoint(item.left, item.top));
            // Needs the font and the text set first, since the size is worked out from both.
            label->adjustSize();
        }
        if (item.hiddenAtStart) label->hide();
        // placeNameBox() uses prompt_ without a test, so the table must keep an entry with this
        // name.
        if (QLatin1String(item.name) == QLatin1String("Label1_15")) prompt_ = label;
    }

    // Created after the labels, so it covers the name label of the row it is moved to. Its design
    // top of 4560 lies below the client height of 4305; placeNameBox() brings it into view.
    yourName_ = new QLineEdit(this);
    yourName_->setObjectName("YourName");
    yourName_->setGeometry(pxRect(rank_layout::kNameBoxLeft, rank_layout::kNameBoxDesignTop,
                                  rank_layout::kNameBoxWidth, rank_layout::kNameBoxHeight));
    yourName_->setFont(gameFont(Face::PGothic, kGothic, false, true));
    yourName_->setFrame(false);
    yourName_->setTextMargins(0, 0, 0, 0);
    setColour(*yourName_, QPalette::Text, shownColour("YourName", kYellow));
    setColour(*yourName_, QPalette::Base, kBackground);
    yourName_->setMaxLength(rank_layout::kNameMaxLength);
    yourName_->setValidator(new NameValidator(yourName_));
    yourName_->setText(openingName());
    yourName_->installEventFilter(new EnterCloses(this));
    // A hidden box is what view mode means: entryMode() looks at nothing else.
    yourName_->hide();

    command1_ = new QPushButton(QCoreApplication::translate("Rank", kCommand1.caption), this);
    command1_->setObjectName("Command1");
    command1_->setGeometry(
        pxRect(kCommand1.left, kCommand1.top, kCommand1.width, kCommand1.height));
    connect(command1_, &QPushButton::clicked, this, &QDialog::accept);

    // Tab order: the name box first, then the close button.
    setTabOrder(yourName_, command1_);
    // The name box is hidden at this point, so the button gets the keyboard and the player can
    // close the window without the mouse.
    command1_->setFocus(Qt::OtherFocusReason);

    CenterForm(*this);
}

Rank::~Rank() = default;

QString Rank::openingName() { return QCoreApplication::translate("Rank", kNameBoxText); }

void Rank::placeNameBox(int row) {
    // A row outside the table goes to the nearest one: 7 becomes 4, and -1 becomes 0.
    row = std::clamp(row, 0, kRankCount - 1);
    // Kept in twips beside the widget's pixel position, so that nameRow() can work back to the row
    // without pixel rounding.
    nameTopTwips_ = rank_layout::kRowTop + rank_layout::kRowStep * row;
    yourName_->move(pxPoint(rank_layout::kNameBoxLeft, nameTopTwips_));
    yourName_->show();
    prompt_->show();
    yourName_->setFocus(Qt::OtherFocusReason);
    // With everything selected, the first key typed replaces the opening text.
    yourName_->selectAll();
}

// isHidden() tells whether the box itself was hidden. isVisible() would also be false while the
// window is not on the screen, and the name would then not be stored.
bool Rank::entryMode() const { return !yourName_->isHidden(); }

// The reverse of placeNameBox(): a top of 2880 gives (2880 - 1440) / 480 = 3. Before the box is
// placed, 4560 gives 6.5, rounded to 7 and clamped to 4, so the result is a valid index in either
// case.
int Rank::nameRow() const {
    const long row = std::lround(static_cast<double>(nameTopTwips_ - rank_layout::kRowTop) /
                                 rank_layout::kRowStep);
    return std::clamp(static_cast<int>(row), 0, kRankCount - 1);
}

// True only for the one call that stores, which is how done() and storeTypedName() between them
// send nameStored once. In view mode it changes nothing.
bool Rank::storeName() {
    if (stored_ || !entryMode()) return false;
    // Set before the signal goes out, so a call made from a nameStored handler finds nothing left
    // to store.
    stored_ = true;
    const QString text = yourName_->text();
    std::string bytes;
    // The box refuses what cannot be stored; anything that slipped in anyway is dropped.
    if (!platform::encodeName(text, bytes))
        platform::encodeName(platform::storablePart(text), bytes);
    // This is the caller's own table, so a nameStored handler already sees the new name in it.
    ranking_[static_cast<size_t>(nameRow())].Name = bytes;
    return true;
}

// The first close in entry mode stores the name and signals it; a handler may call holdClose()
// during that signal. A second close while held stores nothing, skips the block and closes with
// its own result.
void Rank::done(int result) {
    if (storeName()) {
        emit nameStored(nameRow());
        // Tested after the emit, because the handler sets it while the signal is being delivered.
        // A queued connection would come too late to hold the window.
        if (closeHeld_) {
            heldResult_ = result;
            return;
        }
    }
    // Clears a hold that this close has overtaken, so a later releaseClose() does nothing.
    closeHeld_ = false;
    QDialog::done(result);
}

// Does not close. A later done() finds the name stored and closes without a second signal.
bool Rank::storeTypedName() {
    if (!storeName()) return false;
    emit nameStored(nameRow());
    return true;
}

// Finishes the held close with the result it was asked for. It calls QDialog::done() directly, as
// the name is already stored, and does nothing when no close is held.
void Rank::releaseClose() {
    if (!closeHeld_) return;
    closeHeld_ = false;
    QDialog::done(heldResult_);
}

void Rank::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Escape closes nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog's own handler would answer Escape with reject(), so the key must stop here.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Paints only what lies under the child widgets; the labels, the box and the button draw
// themselves on top.
void Rank::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Shape1, the title band: red fill and border with crossed yellow hatching.
    const QRect band = pxRect(rank_layout::kShape1.left, rank_layout::kShape1.top,
                              rank_layout::kShape1.width, rank_layout::kShape1.height);
    painter.fillRect(band, QColor(kRed));
    // The cross pattern paints only its lines, so the red fill has to be there first to show
    // between them.
    painter.fillRect(band, QBrush(QColor(kYellow), Qt::CrossPattern));
    painter.setPen(QPen(QColor(kRed), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is shrunk
    // by one to keep the border on the band's edge.
    painter.drawRect(band.adjusted(0, 0, -1, -1));

    // The rules, back to front: Line1(0..3) lie behind the labels, the underlines beside them.
    for (auto it = rank_layout::kLines.rbegin(); it != rank_layout::kLines.rend(); ++it) {
        painter.setPen(QPen(QColor(it->r, it->g, it->b), 1));
        painter.drawLine(pxPoint(it->x1, it->y1), pxPoint(it->x2, it->y2));
    }
}

}  // namespace mirelo::windows
