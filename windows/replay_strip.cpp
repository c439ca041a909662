// The strip of controls under the board while a recording is watched.
#include "windows/replay_strip.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelo::windows {

namespace {

// The strip's buttons, left to right, with their keys. A button shows its icon when the style
// has one, its text otherwise.
struct ButtonDef {
    // Also the index into actions_, so each command must stand in the table once.
    ReplayCommand command;
    QStyle::StandardPixmap icon;
    // When false, `icon` is only a filler and is not looked up.
    bool hasIcon;
    const char* text;
    const char* tip;
    // Read by QKeySequence for both the shortcut and the tip, so the tip cannot name a different
    // key.
    const char* key;
};
const ButtonDef kButtons[] = {
    {ReplayCommand::ToStart, QStyle::SP_MediaSkipBackward, true, "|<",
     QT_TRANSLATE_NOOP("ReplayStrip", "最初へ"), "Home"},
    {ReplayCommand::PreviousPause, QStyle::SP_MediaSeekBackward, true, "<<",
     QT_TRANSLATE_NOOP("ReplayStrip", "前の見せ場へ（特殊・金貨・You lose）"), "PgUp"},
    {ReplayCommand::TickBack, QStyle::SP_ArrowLeft, true, "<",
     QT_TRANSLATE_NOOP("ReplayStrip", "1ティック戻る"), ","},
    {ReplayCommand::PauseOrGoOn, QStyle::SP_MediaPause, true, "||",
     QT_TRANSLATE_NOOP("ReplayStrip", "一時停止／再開"), "Space"},
    {ReplayCommand::TickForward, QStyle::SP_ArrowRight, true, ">",
     QT_TRANSLATE_NOOP("ReplayStrip", "1ティック進む"), "."},
    {ReplayCommand::NextPause, QStyle::SP_MediaSeekForward, true, ">>",
     QT_TRANSLATE_NOOP("ReplayStrip", "次の見せ場へ（特殊・金貨・You lose）"), "PgDown"},
    {ReplayCommand::ToEnd, QStyle::SP_MediaSkipForward, true, ">|",
     QT_TRANSLATE_NOOP("ReplayStrip", "最後へ"), "End"},
    {ReplayCommand::Slower, QStyle::SP_CustomBase, false, "-",
     QT_TRANSLATE_NOOP("ReplayStrip", "遅く"), "-"},
    {ReplayCommand::Faster, QStyle::SP_CustomBase, false, "+",
     QT_TRANSLATE_NOOP("ReplayStrip", "速く"), "+"},
};
// actions_ is filled from this table alone, and a command without a row would leave its slot unset
// for action().
static_assert(std::size(kButtons) == kReplayCommandCount);

const char* const kPositionText = QT_TRANSLATE_NOOP("ReplayStrip", "%1 / %2 ティック　%3 / %4");

QString translated(const char* text) { return QCoreApplication::translate("ReplayStrip", text); }

}  // namespace

// Minutes, seconds and tenths, cut off and not rounded: 83456 ms is 834 tenths, shown as 1:23.4.
// Minutes do not roll over into hours, so an hour reads 60:00.0.
QString replayTime(int64_t ms) {
    const int64_t tenths = ms / 100;
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

PositionBar::PositionBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // The bar never takes the keyboard, which leaves Home, End and the page keys to the strip's
    // shortcuts.
    setFocusPolicy(Qt::NoFocus);
    setTracking(true);
}

// Moves the handle so that its middle is under the pointer, then reports the value.
void PositionBar::pickAt(const QPoint& at) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's left edge can travel only this far. With a groove 200 wide from 0, a handle of
    // 10 and a range of 0 to 1000, a click at 100 gives 95 of 190, which is 500.
    const int span = groove.width() - handle.width();
    const int x = at.x() - groove.x() - handle.width() / 2;
    // A position beyond either end gives the minimum or maximum, so a drag may leave the bar. The
    // span is kept at 1 or more for a bar no wider than its handle.
    const int value =
        QStyle::sliderValueFromPosition(minimum(), maximum(), x, std::max(1, span), false);
    setValue(value);
    // A signal apart from valueChanged, so that showPosition() can move the bar during playback
    // without it counting as the player's choice.
    emit picked(value);
}

// Goes straight to the clicked place, where a plain QSlider may only step towards it. Other
// buttons keep their usual handling.
void PositionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
    dragging_ = true;
    pickAt(event->position().toPoint());
    event->accept();
}

void PositionBar::mouseMoveEvent(QMouseEvent* event) {
    // The drag is over once a move arrives without the left button held.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
        return QSlider::mouseMoveEvent(event);
    }
    pickAt(event->position().toPoint());
    event->accept();
}

ReplayStrip::ReplayStrip(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    for (const ButtonDef& def : kButtons) {
        auto* action = new QAction(this);
        if (def.hasIcon)
            action->setIcon(style()->standardIcon(def.icon));
        else
            action->setText(QString::fromLatin1(def.text));
        // Gives the button something to show should the style return an empty icon.
        action->setIconText(QString::fromLatin1(def.text));
        action->setToolTip(translated(def.tip) + QStringLiteral(" (") +
                           QKeySequence(QString::fromLatin1(def.key))
                               .toString(QKeySequence::NativeText) +
                           QStringLiteral(")"));
        action->setShortcut(QKeySequence(QString::fromLatin1(def.key)));
        action->setShortcutContext(Qt::WindowShortcut);
        // Only the single steps repeat while a key is held. A repeating Space would flip between
        // pause and play.
        action->setAutoRepeat(def.command == ReplayCommand::TickBack ||
                              def.command == ReplayCommand::TickForward);
        const ReplayCommand c = def.command;
        connect(action, &QAction::triggered, this, [this, c] { emit command(c); });
        addAction(action);  // the keys work wherever the window has the keyboard
        actions_[static_cast<size_t>(def.command)] = action;
        auto* button = new QToolButton(this);
        // A click must not move the focus here, or Space would press the button last clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        // The button follows its action from now on, so showHeld() need only change the action.
        button->setDefaultAction(action);
        buttons->addWidget(button);
    }
    // "+" is typed with Shift on most keyboards, and the keypad has its own.
    action(ReplayCommand::Faster)->setShortcuts({QKeySequence(Qt::Key_Plus),
                                                 QKeySequence(Qt::SHIFT | Qt::Key_Plus),
                                                 QKeySequence(Qt::Key_Equal)});
    speed_ = new QLabel(this);
    // Keeps room for "×1/4" from the start, so the layout does not shift when the speed drops.
    speed_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("×1/4")) + 8);
    speed_->setAlignment(Qt::AlignCenter);
    buttons->addWidget(speed_);
    buttons->addStretch(1);
    rows->addLayout(buttons);

    bar_ = new PositionBar(this);
    connect(bar_, &PositionBar::picked, this, [this](int value) { emit tickPicked(value); });
    rows->addWidget(bar_);
    position_ = new QLabel(this);
    position_->setAlignment(Qt::AlignCenter);
    rows->addWidget(position_);
    // Starts at ×1 and running. Both calls use widgets and actions made above, so they come last.
    showSpeed(0);
    showHeld(false);
}

void ReplayStrip::showPosition(int64_t tick, int64_t ticks, int64_t ms, int64_t totalMs) {
    // The maximum goes first, because setValue() cuts the value to the current range.
    bar_->setMaximum(static_cast<int>(ticks));
    if (!bar_->isSliderDown()) bar_->setValue(static_cast<int>(tick));
    // The two numbers fill %1 and %2 one after the other; the two times fill %3 and %4 together. A
    // translation needs all four places.
    position_->setText(translated(kPositionText)
                           .arg(tick)
                           .arg(ticks)
                           .arg(replayTime(ms), replayTime(totalMs)));
}

// The speed is a power of two: 2 shows ×4, 0 shows ×1 and -2 shows ×1/4.
void ReplayStrip::showSpeed(int power) {
    speed_->setText(power >= 0 ? QStringLiteral("×%1").arg(1 << power)
                               : QStringLiteral("×1/%1").arg(1 << -power));
}

// Shows what the next press will do, so a held recording gets the play icon. It changes the look
// only and sends no command.
void ReplayStrip::showHeld(bool held) {
    QAction* a = action(ReplayCommand::PauseOrGoOn);
    a->setIcon(style()->standardIcon(held ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    a->setIconText(held ? QStringLiteral(">") : QStringLiteral("||"));
}

}  // namespace mirelo::windows
