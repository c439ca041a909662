// The hi-score window Rank: the five ranking entries, and the name entry after a game.
#pragma once

#include <QDialog>
#include <QString>
#include <QValidator>
#include <array>

#include "core/game.h"

class QLabel;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QKeyEvent;

namespace mirelo::windows {

// Keeps the name box to what the ranking file can hold: no control characters, no line breaks,
// nothing that CP932 cannot encode. A paste holding any of them is refused whole. What an input
// method types in place of a CP932 character (the wave dash for the full-width tilde, ...) is
// turned into that character as it is typed or pasted, so the box shows what will be stored.
class NameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class Rank : public QDialog {
    Q_OBJECT
public:
    // Builds the window in its design state and runs its load handler: centred, labels filled
    // from `ranking`. The window opens in view mode; placeNameBox() turns it into entry mode.
    explicit Rank(core::Ranking& ranking, QWidget* parent = nullptr);
    ~Rank() override;

    // The text the name box opens with: the name of an entry confirmed at once.
    static QString openingName();

    // Entry mode: the name box on `row` (its top at 1440 + 480 x row twips), the box and the
    // prompt shown, the box focused with its text selected.
    void placeNameBox(int row);
    bool entryMode() const;
    // The row the name box stands on, from its top.
    int nameRow() const;

    QLineEdit* nameBox() const { return yourName_; }
    QPushButton* closeButton() const { return command1_; }
    QLabel* promptLabel() const { return prompt_; }

    // Every close ends here (the button, Enter, the close box, Escape is ignored): the typed
    // name goes into the row of the name box when in entry mode, exactly once.
    void done(int result) override;
    // From a nameStored handler: the window stays open until releaseClose(), so that a message
    // about the name's write stands over it as before it closes.
    void holdClose() { closeHeld_ = true; }
    void releaseClose();
    // Stores the typed name as a close would (nameStored included), the window left as it is:
    // the display has gone and nothing may be drawn. False when there was nothing to store.
    bool storeTypedName();

signals:
    // The close has stored the typed name into entry `row` of the table.
    void nameStored(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool storeName();

    core::Ranking& ranking_;
    QLineEdit* yourName_ = nullptr;
    QPushButton* command1_ = nullptr;
    QLabel* prompt_ = nullptr;
    int nameTopTwips_ = 4560;
    bool stored_ = false;
    bool closeHeld_ = false;
    int heldResult_ = 0;
};

// The layout of the window as data, for the window itself and its tests.
namespace rank_layout {

inline constexpr int kClientWidth = 6435;
inline constexpr int kClientHeight = 4305;
inline constexpr int kRowTop = 1440;
inline constexpr int kRowStep = 480;
inline constexpr int kNameBoxLeft = 1080, kNameBoxDesignTop = 4560, kNameBoxWidth = 2055,
                     kNameBoxHeight = 240;
inline constexpr int kNameMaxLength = 20;

struct Line {
    const char* name;
    int x1, y1, x2, y2;
    int r, g, b;
};
// Line1(0) .. Line1(18), in index order.
extern const std::array<Line, 19> kLines;

struct Band {
    int left, top, width, height;
};
inline constexpr Band kShape1{360, 480, 5775, 255};

}  // namespace rank_layout

}  // namespace mirelo::windows
