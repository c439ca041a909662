// Windows that belong to another: modal boxes kept above the window they block, with the keyboard,
// on every platform.
#include "windows/modal.h"
#include "platform/platform_name.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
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
            m->activateWindow();
        });
    }
};

}  // namespace

void keepWithParent(QWidget& modal, QWidget* parent) {
    static QPointer<ModalKeeper> keeper;
    // Qt's xcb platform hands the keyboard to the modal window itself; Wayland's does not.
    if (!keeper && platform::onWayland()) keeper = new ModalKeeper(qApp);
    if (keeper) modal.installEventFilter(keeper);
    QWidget* owner = parent ? parent->window() : nullptr;
    // Qt gives a dialog made with a parent its transient parent itself, as it shows.
    if (!owner || owner == &modal || modal.parentWidget()) return;
    modal.winId();  // the window handle, so that its transient parent can be set before it shows
    if (!owner->windowHandle()) owner->winId();
    if (modal.windowHandle() && owner->windowHandle())
        modal.windowHandle()->setTransientParent(owner->windowHandle());
}

}  // namespace mirelo::windows
