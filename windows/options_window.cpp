// The options window: four switches, the four keys (each set by pressing it), back to the defaults.
#include "windows/options_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "windows/mainfrm_keys.h"
#include "windows/message_boxes.h"

namespace mirelo::windows {

using platform::KeyAction;

namespace {

// translated() looks texts up under this context, so it has to equal the first argument of each
// QT_TRANSLATE_NOOP below. The macro only marks a text for extraction and leaves it unchanged.
const char* const kContext = "OptionsWindow";
const char* const kTitle = QT_TRANSLATE_NOOP("OptionsWindow", "オプション");

// Ties a check box's text to the option it shows through a member pointer, so one loop can fill
// the boxes and another can read them back.
struct SwitchText {
    const char* text;
    bool platform::Options::*field;
};
// Row i belongs to entry i of the `boxes` arrays in the constructor and in readBoxes(). Both loops
// take their count from here, so a row added here needs an entry in both arrays.
const SwitchText kSwitches[] = {
    {QT_TRANSLATE_NOOP("OptionsWindow", "ドロップとフラスコに色ごとの印をつける(&C)"),
     &platform::Options::colourMarks},
    {QT_TRANSLATE_NOOP("OptionsWindow", "文字を見やすい色にする(&T)"), &platform::Options::highContrast},
    {QT_TRANSLATE_NOOP("OptionsWindow", "ほかのプログラムに切り替えたら一時停止する(&F)"),
     &platform::Options::pauseOnFocusLoss},
    {QT_TRANSLATE_NOOP("OptionsWindow", "一時停止中は盤に「一時停止」と出す(&B)"),
     &platform::Options::showPaused},
};

struct KeyText {
    const char* action;      // the row's name
    const char* ownKeys;     // the game's own keys for it
};
// Indexed by the value of KeyAction, so the rows must stay in that order.
const KeyText kKeyTexts[platform::kKeyActionCount] = {
    {QT_TRANSLATE_NOOP("OptionsWindow", "左へ(&L)"), QT_TRANSLATE_NOOP("OptionsWindow", "← / テンキー4")},
    {QT_TRANSLATE_NOOP("OptionsWindow", "右へ(&R)"), QT_TRANSLATE_NOOP("OptionsWindow", "→ / テンキー6")},
    {QT_TRANSLATE_NOOP("OptionsWindow", "入れ替え(&W)"),
     QT_TRANSLATE_NOOP("OptionsWindow", "↓ / テンキー5")},
    {QT_TRANSLATE_NOOP("OptionsWindow", "一時停止(&P)"), "F5"},
};
// What holds a key already, as the refusal names it (KeyHolder order, None left out).
const char* const kHolderNames[] = {
    QT_TRANSLATE_NOOP("OptionsWindow", "左へ"),     QT_TRANSLATE_NOOP("OptionsWindow", "右へ"),
    QT_TRANSLATE_NOOP("OptionsWindow", "入れ替え"), QT_TRANSLATE_NOOP("OptionsWindow", "一時停止"),
    QT_TRANSLATE_NOOP("OptionsWindow", "目次"),
};
const char* const kKeysTitle = QT_TRANSLATE_NOOP("OptionsWindow", "キー");
const char* const kPressKey =
    QT_TRANSLATE_NOOP("OptionsWindow", "キーを押してください (Escでやめる)");
const char* const kDefaultKeys = QT_TRANSLATE_NOOP("OptionsWindow", "キーを初期設定に戻す(&D)");
const char* const kTaken = QT_TRANSLATE_NOOP("OptionsWindow", "このキーは「%1」に使われています。");
const char* const kKeypad = QT_TRANSLATE_NOOP("OptionsWindow", "テンキー%1");
const char* const kKeyNumber = QT_TRANSLATE_NOOP("OptionsWindow", "キー %1");

QString translated(const char* text) { return QCoreApplication::translate(kContext, text); }

// The keypad's keys as X and xkb name them, NumLock on or off.
bool onKeypad(const QKeyEvent& e) {
    const quint32 sym = e.nativeVirtualKey();
    return e.modifiers().testFlag(Qt::KeypadModifier) || (sym >= 0xff80 && sym <= 0xffbd);
}

}  // namespace

OptionsWindow::OptionsWindow(const platform::Options& current, QWidget* parent)
    : QDialog(parent), options_(current) {
    setWindowTitle(translated(kTitle));
    setObjectName(QStringLiteral("OptionsWindow"));
    auto* column = new QVBoxLayout(this);
    QCheckBox** boxes[] = {&colourMarks_, &highContrast_, &focusPause_, &showPaused_};
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        auto* box = new QCheckBox(translated(kSwitches[i].text), this);
        box->setChecked(options_.*kSwitches[i].field);
        column->addWidget(box);
        *boxes[i] = box;
    }
    auto* keys = new QGroupBox(translated(kKeysTitle), this);
    auto* grid = new QGridLayout(keys);
    for (int a = 0; a < platform::kKeyActionCount; ++a) {
        auto* button = new QPushButton(keys);
        // Enter on a focused key button then goes to the dialog's default button instead of
        // starting a capture.
        button->setAutoDefault(false);
        button->setMinimumWidth(220);
        auto* name = new QLabel(translated(kKeyTexts[a].action), keys);
        // The button's text is the key's name, so the row's access key sits in the label and
        // reaches the button through this link.
        name->setBuddy(button);
        grid->addWidget(name, a, 0);
        grid->addWidget(button, a, 1);
        keyButtons_[static_cast<size_t>(a)] = button;
        connect(button, &QPushButton::clicked, this,
                [this, a] { startCapture(static_cast<KeyAction>(a)); });
    }
    defaults_ = new QPushButton(translated(kDefaultKeys), keys);
    defaults_->setAutoDefault(false);
    grid->addWidget(defaults_, platform::kKeyActionCount, 1);
    connect(defaults_, &QPushButton::clicked, this, [this] {
        // A capture left running would put the next key pressed over the defaults just restored.
        endCapture();
        options_.keys = {};
        showKeys();
    });
    column->addWidget(keys);
    auto* answer = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(answer, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(answer, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(answer);
    showKeys();
}

// The buttons are children and go only in the base destructor, so endCapture() can still relabel
// them here.
OptionsWindow::~OptionsWindow() { endCapture(); }

QPushButton* OptionsWindow::keyButton(KeyAction action) const {
    return keyButtons_[static_cast<size_t>(action)];
}

QString OptionsWindow::keyLabel(KeyAction action, const platform::KeyBinding& binding) {
    if (binding.isDefault()) {
        const char* own = kKeyTexts[static_cast<int>(action)].ownKeys;
        // Pause's "F5" is not marked for translation and is shown as it stands.
        return action == KeyAction::Pause ? QString::fromLatin1(own) : translated(own);
    }
    return binding.label;
}

QString OptionsWindow::labelFor(const QKeyEvent& event) {
    // Built from the key alone, without modifiers: Shift+A gives "A". A key Qt has no name for is
    // shown by its scan code, and a keypad key is wrapped last, so 4 there becomes "テンキー4".
    QString text = QKeySequence(event.key()).toString(QKeySequence::NativeText);
    if (text.isEmpty() || event.key() == 0 || event.key() == Qt::Key_unknown)
        text = translated(kKeyNumber).arg(event.nativeScanCode());
    return onKeypad(event) ? translated(kKeypad).arg(text) : text;
}

void OptionsWindow::showKeys() {
    for (int a = 0; a < platform::kKeyActionCount; ++a) {
        const auto action = static_cast<KeyAction>(a);
        // An empty capturing_ equals no action, so without a capture each row shows its key.
        keyButtons_[static_cast<size_t>(a)]->setText(
            capturing_ == action ? translated(kPressKey) : keyLabel(action, options_.binding(action)));
    }
}

void OptionsWindow::readBoxes() {
    const QCheckBox* boxes[] = {colourMarks_, highContrast_, focusPause_, showPaused_};
    for (size_t i = 0; i < std::size(kSwitches); ++i)
        options_.*kSwitches[i].field = boxes[i]->isChecked();
}

void OptionsWindow::startCapture(KeyAction action) {
    // The filter sits on the application to see keys before the focused widget does. Clicking
    // another row during a capture only moves the capture there.
    if (!capturing_) qApp->installEventFilter(this);
    capturing_ = action;
    showKeys();
}

void OptionsWindow::endCapture() {
    if (!capturing_) return;
    // Cleared before showKeys(), or the row would keep its prompt.
    capturing_.reset();
    qApp->removeEventFilter(this);
    if (!keyButtons_[0]) return;
    showKeys();
}

bool OptionsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!capturing_) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Whatever the key, it is the one being chosen: no shortcut or access key takes it.
            event->accept();
            return true;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Repeats of a key still held from starting the capture are swallowed, not chosen.
            if (!key->isAutoRepeat()) keyPressed(*key);
            return true;
        }
        case QEvent::KeyRelease:
            return true;
        // Mouse events pass, so the other buttons still work during a capture.
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void OptionsWindow::keyPressed(const QKeyEvent& event) {
    // Copied first, because endCapture() empties capturing_. eventFilter() calls this only while
    // it is set.
    const KeyAction action = *capturing_;
    const PressedKey key = PressedKey::of(event);
    const bool escape =
        key.keysym != 0 ? key.keysym == keysym::kEscape : key.key == Qt::Key_Escape;
    // Escape gives up the capture and leaves the binding alone. The filter has swallowed it, so it
    // does not close the dialog too.
    if (escape) {
        endCapture();
        return;
    }
    // Checked against the keys as edited in this window so far.
    const KeyHolder holder = keyHolder(key, action, options_);
    if (holder != KeyHolder::None) {
        // Ended before the box opens, or the filter would take the keys meant to dismiss it.
        endCapture();
        // None is 0 and has no name, so holder 1 reads entry 0.
        const QString name = translated(kHolderNames[static_cast<int>(holder) - 1]).remove(QLatin1Char('&'));
        openMessage(this, QMessageBox::Warning, translated(kTaken).arg(name), QMessageBox::Ok);
        return;
    }
    // Stored before endCapture(), which redraws the rows with the new label.
    options_.binding(action) = bindingFor(key, labelFor(event));
    endCapture();
}

// OK, Cancel and Escape all come through here. The switches are read only on OK, but key changes
// go into options_ at once and remain there after Cancel, so the result code decides whether
// options_ counts.
void OptionsWindow::done(int result) {
    endCapture();
    if (result == QDialog::Accepted) readBoxes();
    QDialog::done(result);
}

}  // namespace mirelo::windows
