// The game window MainFrm: loads a game, forwards timer, keys and menus to it, paints its screen.
#include "windows/mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <chrono>

#include "platform/background.h"
#include "platform/paths.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "windows/window_routines.h"
#include "windows/mainfrm_keys.h"
#include "windows/options_window.h"
#include "windows/twips.h"
#include "windows/message_boxes.h"
#include "windows/modal.h"

namespace mirelo::windows {

using namespace core;

namespace {

constexpr int kLevelCount = 9;

const char* const kCaption = "Mirelo";
const char* const kSecondCopyText = QT_TRANSLATE_NOOP("MainFrm", "２つ同時には起動できません。");
const char* const kLevelQuestion =
    QT_TRANSLATE_NOOP("MainFrm", "レベルを変更してもう一度はじめからやり直しますか？");

// The modifier state as the game's key handlers take it: Shift 1, Ctrl 2, Alt 4.
int16_t shiftState(Qt::KeyboardModifiers m) {
    int16_t s = 0;
    if (m.testFlag(Qt::ShiftModifier)) s |= 1;
    if (m.testFlag(Qt::ControlModifier)) s |= 2;
    if (m.testFlag(Qt::AltModifier)) s |= 4;
    return s;
}

uint64_t clockSeed() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<uint64_t>(now) ^ static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

// A menu item's check mark. An item shows a mark only while it is checked: the toolkit would
// draw an empty box beside every checkable item that is not.
void setMark(QAction* action, bool checked) {
    action->setCheckable(checked);
    action->setChecked(checked);
}

QRect layoutPx(layout::Element e, int index) {
    const layout::Item* item = layout::find(e, index);
    return item ? pxRect(item->rect.left, item->rect.top, item->rect.width, item->rect.height)
                : QRect();
}

}  // namespace

// The client area: one widget that paints every element and never takes the keyboard focus.
class MainFrmView : public QWidget {
public:
    explicit MainFrmView(MainFrm& frm) : QWidget(&frm), frm_(frm) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(px(layout::kClientWidth), px(layout::kClientHeight));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        frm_.paintView(p, event->region());
        if (!painted_) {
            painted_ = true;
            frm_.firstFramePainted();
        }
    }

private:
    MainFrm& frm_;
    bool painted_ = false;
};

MainFrm::MainFrm(Game& game, ShellServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      backFolder_(platform::ProgramFiles::running().backgroundFolder()),
      game_(game, *record_) {
    static const bool fontsReady = [] {
        installFontSubstitutions();
        return true;
    }();
    (void)fontsReady;
    renderer_ = std::make_unique<MainFrmRenderer>();

    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowIcon(platform::applicationIcon());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFocusPolicy(Qt::StrongFocus);

    view_ = new MainFrmView(*this);
    setCentralWidget(view_);
    buildMenus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();

    timer_.setTimerType(Qt::PreciseTimer);
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setInterval(kReleaseHoldMilliseconds);
    connect(&releaseTimer_, &QTimer::timeout, this, &MainFrm::releaseHeldKey);
    connect(&timer_, &QTimer::timeout, this, &MainFrm::timerTick);
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pauseTimer_, &QTimer::timeout, this, &MainFrm::resumeTick);
    connect(&platform::programOptions(), &platform::OptionsStore::changed, this, &MainFrm::applyOptions);
    // The platform says the program is no longer active once none of its windows has the
    // keyboard: focus moving between the game's own windows leaves it active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) programLostFocus();
    });
    applyOptions();
}

MainFrm::~MainFrm() {
    finishRecording();
    timer_.stop();
    if (sound_) sound_->stop();
    // Destroyed without the game having let go of it: drop the game's window now.
    if (loaded_ && !unloaded_) game_.unloadWindow();
}

void MainFrm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFocusPolicy(Qt::NoFocus);
    // Esc leaves the bar holding the keyboard (arrows and Down go to it) with no title lit, and
    // keys pressed in a menu are let go there. Once no menu of the bar is open any more, the
    // window takes the keyboard back, and those keys count as released: the next Down swaps.
    const auto giveKeyboardBackAfter = [this](QMenu* menu) {
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // After the menu's own handling of the key or click that closed it.
            QTimer::singleShot(0, this, [this] {
                if (QApplication::activePopupWidget()) return;  // the bar went on to another menu
                setFocus(Qt::OtherFocusReason);  // the bar leaves its keyboard mode with the focus
                if (loaded_ && !unloaded_) source_->keyUp(0, 0);
            });
        });
    };
    const QFont font = layout::menuFont();
    bar->setFont(font);
    std::map<std::pair<MenuGroup, int>, QMenu*> menus;
    for (const layout::MenuItem& def : layout::menuItems()) {
        const QString text = QCoreApplication::translate("Menu", def.text);
        const bool opensMenu =
            def.group == MenuGroup::mnu || (def.group == MenuGroup::mnu_2 && def.index == 2);
        QMenu* owner =
            def.group == MenuGroup::mnu ? nullptr : menus.at({def.parent, def.parentIndex});
        QAction* action = nullptr;
        if (opensMenu) {
            QMenu* menu = owner ? owner->addMenu(text) : bar->addMenu(text);
            menu->setFont(font);  // a popup is a window of its own: the bar's font stops at it
            menus[{def.group, def.index}] = menu;
            if (!owner) giveKeyboardBackAfter(menu);
            action = menu->menuAction();
        } else if (text == QLatin1String("-")) {
            action = owner->addSeparator();
        } else {
            action = owner->addAction(text);
            if (def.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
            setMark(action, def.checkedAtDesign);
            const MenuGroup group = def.group;
            const int index = def.index;
            connect(action, &QAction::triggered, this, [this, group, index] {
                // The marks are the handlers' to set: undo the toggle the click made.
                syncMenuChecks();
                switch (group) {
                    case MenuGroup::mnu_1:
                        mnu_1_Click(index);
                        break;
                    case MenuGroup::mnu_2:
                        mnu_2_Click(index);
                        break;
                    case MenuGroup::mnu_4:
                        mnu_4_Click(index);
                        break;
                    case MenuGroup::mnu_3:
                        mnu_3_Click(index);
                        break;
                    case MenuGroup::mnu:
                        break;
                }
            });
        }
        items_[{def.group, def.index}] = action;
    }
}

QAction* MainFrm::menuItem(MenuGroup group, int index) const {
    auto it = items_.find({group, index});
    return it == items_.end() ? nullptr : it->second;
}

bool MainFrm::isChecked(MenuGroup group, int index) const {
    const QAction* a = menuItem(group, index);
    return a && a->isChecked();
}

QWidget* MainFrm::view() const { return view_; }

void MainFrm::syncMenuChecks() {
    if (QAction* a = menuItem(MenuGroup::mnu_1, 1)) setMark(a, menu_.paused);
    if (QAction* a = menuItem(MenuGroup::mnu_2, 0)) setMark(a, game_.state().screen.SoundOn);
    if (QAction* a = menuItem(MenuGroup::mnu_2, 1)) setMark(a, menu_.background);
    for (int l = 1; l <= kLevelCount; ++l)
        if (QAction* a = menuItem(MenuGroup::mnu_4, l)) setMark(a, menu_.level == l);
    showPausedCaption();
}

void MainFrm::applyOptions() {
    const platform::Options& o = platform::programOptions().options();
    if (QAction* a = menuItem(MenuGroup::mnu_1, 1)) {
        // The pause item answers to F5 unless the player gave pausing a key of their own, which
        // the key handler then takes (by physical key, which a shortcut cannot name).
        a->setShortcut(o.binding(platform::KeyAction::Pause).isDefault()
                           ? QKeySequence(Qt::Key_F5)
                           : QKeySequence());
    }
    if (o.colourMarks != renderer_->colourMarks() || o.highContrast != renderer_->highContrast()) {
        renderer_->setColourMarks(o.colourMarks);
        renderer_->setHighContrast(o.highContrast);
        view_->update();
    }
    showPausedCaption();
}

void MainFrm::showPausedCaption() {
    if (!renderer_ || !view_) return;
    const platform::Options& o = platform::programOptions().options();
    // Paused as the player sees it: the pause mark checked and the game held (another source,
    // a recording watched, is held by the mark itself; after a level choice the mark can stay
    // checked over a running game).
    const bool held = source_ != this || !game_.state().screen.TimerEnabled;
    const bool shown = o.showPaused && loaded_ && !unloaded_ && menu_.paused && held;
    const QString text =
        shown ? QCoreApplication::translate("MainFrm", layout::pausedText()) : QString();
    const QRegion changed = renderer_->setOverlay(
        text, o.highContrast ? layout::kContrastCaptionColours : layout::kCaptionColours);
    if (!changed.isEmpty()) view_->update(changed);
}

void MainFrm::programLostFocus() {
    if (!loaded_ || unloaded_ || !platform::programOptions().options().pauseOnFocusLoss) return;
    if (source_ != this) {  // a recording watched: held by the pause item
        if (!menu_.paused) mnu_1_Click(1);
        return;
    }
    // As the pause item leaves it: the mark checked, the timer stopped; F5 goes on.
    if (game_.state().screen.TimerEnabled) pause();
}

void MainFrm::openOptions() {
    if (unloaded_) return;
    if (options_) {
        options_->raise();
        activateWhenSafe(*options_);
        return;
    }
    pause();
    auto* window = new OptionsWindow(platform::programOptions().options(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    keepWithParent(*window, this);
    options_ = window;
    connect(window, &QDialog::accepted, this, [this, window] {
        QString error;
        if (!platform::programOptions().change(window->chosen(), &error))
            openMessageOver(
                this, QMessageBox::Warning,
                QCoreApplication::translate("MainFrm", "設定を保存できませんでした。\n%1").arg(error),
                QMessageBox::Ok);
    });
    window->open();
}

// ---------------------------------------------------------------- load

bool MainFrm::load(std::function<void()> refusalAnswered, QWidget* refusalOver) {
    if (!platform::holdsInstanceLock()) {
        // The window is not on the screen yet: the message stands over the window the game was
        // started from.
        openMessage(refusalOver, QMessageBox::Warning,
                    QCoreApplication::translate("MainFrm", kSecondCopyText), QMessageBox::Ok,
                    [refusalAnswered](int) {
                        if (refusalAnswered) refusalAnswered();
                    });
        return false;
    }
    loadWithoutLock();
    return true;
}

void MainFrm::loadWithoutLock() {
    CenterForm(*this);
    renderer_->paintBands();
    for (int k = 0; k < kSoundCount; ++k)
        SoundData[k] = platform::loadDataResource(platform::kFirstSoundResource + k, "SOUND");
    const uint64_t seed = clockSeed();
    rng_.seed(seed);
    loadGame();
    record_->loaded(game_.state(), seed);
}

void MainFrm::loadGame() {
    menu_ = MenuState{};
    renderer_->setBackPicture({});
    loaded_ = true;
    unloaded_ = false;
    // The design state, the panel pictures, Syokika and the chances.
    callGame([this](RecordedGame& game) { game.loadWindow(*this); });
    syncMenuChecks();
    timerChanged();
    // A window loaded anew paints itself whole.
    drawn_ = game_.state().screen;
    view_->update();
}

void MainFrm::repaintWhole() {
    if (!loaded_ || unloaded_) return;
    drawn_ = game_.state().screen;
    view_->update();
}

void MainFrm::addStrip(QWidget* strip) {
    // A tool bar of its own under the central widget: the board keeps its place and its size.
    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->toggleViewAction()->setEnabled(false);
    bar->addWidget(strip);
    addToolBar(Qt::BottomToolBarArea, bar);
    setContextMenuPolicy(Qt::NoContextMenu);  // the tool bars' own menu would hide the strip
    adjustSize();
}

void MainFrm::setSoundSwitch(bool on) {
    callGame([on](RecordedGame& game) { game.setSound(on); });
    syncMenuChecks();
}

void MainFrm::showLevelChoice(int level) {
    menu_.level = level;
    syncMenuChecks();
}

// ---------------------------------------------------------------- the game's host

double MainFrm::random() { return source_->draw(); }

void MainFrm::firstFramePainted() {
    // The sound layer connects to the sound server on a thread of its own; it starts once the
    // window is on the screen, so that it takes nothing from the first frame.
    QTimer::singleShot(0, this, [this] {
        if (!unloaded_) soundPlayer();
    });
}

platform::SoundPlayer& MainFrm::soundPlayer() {
    if (!sound_) sound_ = std::make_unique<platform::SoundPlayer>();
    return *sound_;
}

void MainFrm::playSound(int w) {
    if (w < 0 || w >= kSoundCount || unloaded_ || !source_->soundAllowed()) return;
    ++soundsPlayed_;
    soundPlayer().play(SoundData[w]);
}

void MainFrm::timerTick() {
    const int64_t before = game_.state().ticksRun();
    callGame([](RecordedGame& game) { game.Timer1_Timer(); });
    if (game_.state().ticksRun() != before) tickWent();
}

void MainFrm::resumeTick() {
    callGame([](RecordedGame& game) { game.resume(); });
    tickWent();
}

void MainFrm::tickWent() {
    if (game_.state().paused()) {
        // What was played before this tick is written now.
        record_->pauseBegun(game_.state());
        source_->waitStarts();
        flushScreen();
        emit pauseBegun();
        return;
    }
    emit tickEnded();
    source_->tickFinished();
}

void MainFrm::waitStarts() {
    // Keys, paints and menus are handled as they come until the timer ends the pause.
    pauseTimer_.start(waitMs_);
}

void MainFrm::unloadGameWindow() {
    if (unloaded_) return;
    record_->unloading(game_.state());
    unloaded_ = true;
    timer_.stop();
    if (sound_) sound_->stop();
    hide();
    services_.gameWindowClosed();
    // The game is still inside its tick: the window goes once control is back in the event loop.
    deleteLater();
}

void MainFrm::openNameEntry(int row) {
    // The window is unloaded already and may be gone when the entry closes.
    auto named = [recording = record_, &game = game_.state(), row] { recording->named(game, row); };
    source_->nameEntry(row, named);
}

void MainFrm::nameEntry(int row, std::function<void()> named) {
    services_.openRankEntry(row, std::move(named));
}

void MainFrm::timerChanged() {
    if (unloaded_) return;
    showPausedCaption();
    record_->timerChanged(game_.state());
    source_->timerSwitched();
}

void MainFrm::timerSwitched() {
    const Screen& s = game_.state().screen;
    if (s.TimerEnabled && s.TimerInterval > 0) {
        if (!timer_.isActive() || timer_.interval() != s.TimerInterval)
            timer_.start(s.TimerInterval);
    } else {
        timer_.stop();
        if (s.TimerInterval > 0) timer_.setInterval(s.TimerInterval);
    }
}

void MainFrm::traceTick(int64_t) { record_->tickBegins(); }

// ---------------------------------------------------------------- events

void MainFrm::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (!loaded_ || unloaded_) return;
    // The player's keys: the game's key handler gets the game's own codes, so a recording never
    // depends on the bindings.
    const KeyMeaning meaning = keyMeaning(PressedKey::of(*event), platform::programOptions().options());
    if (meaning.pause) {
        // As the pause item's F5: the item, and nothing for the game's key handler.
        mnu_1_Click(1);
        return;
    }
    if (heldRelease_.pending) {
        if (heldRelease_.key == event->key() && heldRelease_.timestamp == event->timestamp()) {
            // The release was one half of an auto-repeat: neither half is a real key event.
            heldRelease_.pending = false;
            releaseTimer_.stop();
        } else {
            releaseHeldKey();
        }
    }
    source_->keyDown(meaning.code, shiftState(event->modifiers()));
}

void MainFrm::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    // While a key is held the keyboard repeats press and release; only the real release arms the
    // next swap, so that a held Down arrow swaps once.
    if (!loaded_ || unloaded_ || event->isAutoRepeat()) return;
    if (heldRelease_.pending) releaseHeldKey();
    const int16_t code =
        keyMeaning(PressedKey::of(*event), platform::programOptions().options()).code;
    const int16_t shift = shiftState(event->modifiers());
    if (event->timestamp() == 0) {
        // A key event made by the program itself has no server time to pair it by.
        source_->keyUp(code, shift);
        return;
    }
    heldRelease_ = {true, event->key(), event->timestamp(), code, shift};
    releaseTimer_.start();
}

void MainFrm::releaseHeldKey() {
    releaseTimer_.stop();
    if (!heldRelease_.pending) return;
    heldRelease_.pending = false;
    if (!loaded_ || unloaded_) return;
    source_->keyUp(heldRelease_.code, heldRelease_.shift);
}

void MainFrm::keyDown(int16_t code, int16_t shift) {
    callGame([code, shift](RecordedGame& game) { game.Form_KeyDown(code, shift); });
}

void MainFrm::keyUp(int16_t code, int16_t shift) {
    callGame([code, shift](RecordedGame& game) { game.Form_KeyUp(code, shift); });
}

void MainFrm::closeEvent(QCloseEvent* event) {
    if (!loaded_ || unloaded_) {
        event->accept();
        return;
    }
    // Inside a tick the game closes the window once the tick has ended.
    bool closes = false;
    callGame([&closes](RecordedGame& game) { closes = game.requestClose(); });
    if (closes) {
        event->accept();
        return;
    }
    event->ignore();
    source_->closeRefused();
}

// ---------------------------------------------------------------- menus

void MainFrm::pause() {
    menu_.paused = true;
    syncMenuChecks();
    callGame([](RecordedGame& game) { game.setTimerEnabled(false); });
}

void MainFrm::mnu_1_Click(int index) {
    if (unloaded_) return;
    switch (index) {
        case 0:  // start over
            callGame([](RecordedGame& game) { game.startOver(); });
            break;
        case 1: {  // pause: the mark first, then the timer from it
            menu_.paused = !menu_.paused;
            syncMenuChecks();
            source_->pauseMarked(menu_.paused);
            break;
        }
        case 5:  // hi-scores
            pause();
            services_.showRankView();
            break;
        case 10:  // end
            finishRecording();
            services_.endProgram();
            return;
        default:
            break;
    }
}

void MainFrm::pauseMarked(bool marked) {
    callGame([marked](RecordedGame& game) { game.setTimerEnabled(!marked); });
}

void MainFrm::mnu_2_Click(int index) {
    if (unloaded_) return;
    switch (index) {
        case 0:  // sound
            callGame([](RecordedGame& game) { game.setSound(!game.state().screen.SoundOn); });
            syncMenuChecks();
            break;
        case 1:  // background
            setBackground(!menu_.background);
            break;
        case 4:  // the player's options
            openOptions();
            break;
        case 5:  // watch a recording
            pause();
            services_.openRecording();
            break;
        default:
            break;
    }
}

void MainFrm::setBackground(bool shown) {
    menu_.background = shown;
    syncMenuChecks();
    const QRect area = layoutPx(layout::Element::BackPic, 0);
    if (!shown) {
        renderer_->setBackPicture({});
        view_->update(area);
        return;
    }
    QImage picture;
    const int error = platform::loadBackgroundPicture(
        backFolder_ + QLatin1String(platform::kBackPicFileName), picture);
    if (error != 0) {
        // The mark keeps its new state; the picture stays as it was. The game plays on under
        // the message, and may end there.
        showBackgroundError(this, error);
        return;
    }
    const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
    QImage fitted = platform::fitBackground(picture, (QSizeF(area.size()) * dpr).toSize());
    fitted.setDevicePixelRatio(dpr);
    renderer_->setBackPicture(fitted);
    view_->update(area);
}

void MainFrm::mnu_4_Click(int index) {
    if (unloaded_ || index < 1 || index > kLevelCount) return;
    callGame([](RecordedGame& game) { game.setTimerEnabled(false); });
    // The game may go on under the box (inside a tick that was already running) and end there:
    // the box then outlives the window, and its answer changes nothing.
    QPointer<MainFrm> self(this);
    openMessageOver(this, QMessageBox::NoIcon,
                    QCoreApplication::translate("MainFrm", kLevelQuestion),
                    QMessageBox::Ok | QMessageBox::Cancel, [self, index](int answer) {
                        if (self && !self->unloaded_) self->levelAnswered(index, answer);
                    });
}

void MainFrm::levelAnswered(int index, int answer) {
    if (answer != QMessageBox::Ok) {
        // Cancel lets the game run, whatever the pause mark says.
        callGame([](RecordedGame& game) { game.setTimerEnabled(true); });
        return;
    }
    menu_.level = index;
    syncMenuChecks();
    callGame([index](RecordedGame& game) { game.chooseLevel(index); });
}

void MainFrm::mnu_3_Click(int index) {
    if (unloaded_) return;
    switch (index) {
        case 0:  // contents
            pause();
            services_.openHelp();
            break;
        case 2:  // version information
            pause();
            services_.showVersion();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- painting

void MainFrm::paintView(QPainter& p, const QRegion& region) {
    renderer_->paint(p, game_.state().screen, region);
}

void MainFrm::flushScreen() {
    if (!loaded_ || unloaded_) return;
    for (const QRect& r : renderer_->changedRects(drawn_, game_.state().screen)) view_->update(r);
    drawn_ = game_.state().screen;
}

}  // namespace mirelo::windows
