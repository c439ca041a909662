// Windows that belong to another: modal boxes kept above the window they block, with the keyboard,
// on every platform.
#include "windows/modal.h"
#include "platform/platform_name.h"
#include "windows/window_routines.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace mirelo::windows {

namespace {

// Whether `modal` keeps the keyboard from `window`, as Qt blocks input: an application-modal
// window blocks every other window, a window-modal one its transient parents; neither blocks
// windows of its own (its menus, a box it opened).
bool blocks(QWindow* modal, QWindow* window) {
    for (QWindow* w = window; w; w = w->transientParent())
        if (w == modal) return false;
    if (modal->modality() == Qt::ApplicationModal) return true;
    if (modal->modality() != Qt::WindowModal) return false;
    for (QWindow* w = modal->transientParent(); w; w = w->transientParent())
        if (w == window) return true;
    return false;
}

// One for the application: watches which window has the keyboard.
class ModalKeeper : public QObject {
public:
    explicit ModalKeeper(QObject* parent) : QObject(parent) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &ModalKeeper::focusMoved);
    }

    // A modal window that shows while a window it blocks has the keyboard (the desktop gave it
    // to the title window as the game window closed) takes the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            QTimer::singleShot(0, this, [this] { focusMoved(QGuiApplication::focusWindow()); });
        return QObject::eventFilter(watched, event);
    }

    void focusMoved(QWindow* window) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!window || !modal || !modal->isVisible() || !modal->windowHandle()) return;
        if (!blocks(modal->windowHandle(), window)) return;
        // After the platform has finished its own handling of the focus change.
        QTimer::singleShot(0, modal, [m = QPointer<QWidget>(modal)] {
            if (!m || !m->isVisible()) return;
            m->raise();
            activateWhenSafe(*m);
        });
    }
};

// One for the application on X11: gives the keyboard back to the window a modal window came
// from once it has closed, unless another modal window holds it or it is back already. A window
// that blocks nothing gives it back only when no other window of the program has taken it: the
// player may have closed it by clicking another one.
class KeyboardReturner : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->windowHandle()) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Show) {
            QWindow* focus = QGuiApplication::focusWindow();
            if (focus == window->windowHandle()) focus = nullptr;
            window->setProperty(kCameFrom, QVariant::fromValue(QPointer<QWindow>(focus)));
        } else if (event->type() == QEvent::Hide) {
            QPointer<QWindow> from = window->windowHandle()->transientParent();
            if (!from) from = window->property(kCameFrom).value<QPointer<QWindow>>();
            const bool modal = window->isModal();
            QTimer::singleShot(0, this, [from, modal, closed = QPointer<QWindow>(window->windowHandle())] {
                if (!from || !from->isVisible() || QApplication::activeModalWidget()) return;
                QWindow* focus = QGuiApplication::focusWindow();
                if (focus == from) return;
                if (modal || !focus || focus == closed) from->requestActivate();
            });
        }
        return QObject::eventFilter(watched, event);
    }

    static void watch(QWidget& window) {
        static QPointer<KeyboardReturner> returner;
        if (platform::onWayland()) return;  // the compositor hands the keyboard back there
        if (!returner) returner = new KeyboardReturner(qApp);
        window.installEventFilter(returner);
    }

private:
    static constexpr char kCameFrom[] = "mireloCameFrom";
};

// Holds a modal window back until its parent's window is exposed (showOverParent).
class ShowWhenExposed : public QObject {
public:
    ShowWhenExposed(QWidget& modal, QWidget& owner)
        : QObject(&modal), modal_(&modal), owner_(&owner) {
        owner.winId();
        owner.windowHandle()->installEventFilter(this);
        // Shown in the same turn as the box was made (the title window loads its ranking just
        // before it shows), or not at all.
        QTimer::singleShot(0, this, [this] {
            if (!owner_ || !owner_->isVisible()) showNow();
        });
        QTimer::singleShot(kLongestParentWaitMs, this, &ShowWhenExposed::showNow);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the parent has handled its expose, which draws its first frame.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, &ShowWhenExposed::showNow);
        return QObject::eventFilter(watched, event);
    }

private:
    void showNow() {
        if (shown_) return;
        shown_ = true;
        if (modal_) modal_->show();
        deleteLater();
    }

    QPointer<QWidget> modal_;
    QPointer<QWidget> owner_;
    bool shown_ = false;
};

}  // namespace

void showOverParent(QWidget& modal, QWidget* parent) {
    QWidget* owner = parent ? parent->window() : nullptr;
    if (!owner || owner == &modal ||
        (owner->isVisible() && owner->windowHandle() && owner->windowHandle()->isExposed())) {
        modal.show();
        return;
    }
    new ShowWhenExposed(modal, *owner);
}

void keepWithParent(QWidget& modal, QWidget* parent) {
    static QPointer<ModalKeeper> keeper;
    // Qt's xcb platform hands the keyboard to the modal window itself; Wayland's does not.
    if (!keeper && platform::onWayland()) keeper = new ModalKeeper(qApp);
    if (keeper) modal.installEventFilter(keeper);
    KeyboardReturner::watch(modal);
    QWidget* owner = parent ? parent->window() : nullptr;
    // Qt gives a dialog made with a parent its transient parent itself, as it shows.
    if (!owner || owner == &modal || modal.parentWidget()) return;
    modal.winId();  // the window handle, so that its transient parent can be set before it shows
    if (!owner->windowHandle()) owner->winId();
    if (modal.windowHandle() && owner->windowHandle())
        modal.windowHandle()->setTransientParent(owner->windowHandle());
}

void giveKeyboardBackOnClose(QWidget& window) { KeyboardReturner::watch(window); }

}  // namespace mirelo::windows
