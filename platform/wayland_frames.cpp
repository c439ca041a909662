// Hiding or closing a window on Qt 6.4's Wayland platform without racing its frame-callback thread.
//
// Qt's frame thread runs the windows' frame handlers from inside libwayland-client's
// wl_display_dispatch_queue_pending(). The program defines that function itself, exported from
// the executable so that Qt's plugin binds to it ahead of the library, and calls the library's
// own under a gate. The GUI thread holds the gate from a window's visibleChanged(false), which
// QWindow emits before it hides the platform window (and destroying a window hides it first), to
// the hide event QWindow sends once the platform window is hidden: a handler already running is
// waited for, one that comes after finds the window's frame callback gone and is not run.
#include "platform/wayland_frames.h"
#include "platform/platform_name.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

struct wl_display;
struct wl_event_queue;

namespace mirelo::platform {
namespace {

constexpr char kDispatchName[] = "wl_display_dispatch_queue_pending";
constexpr char kWatchedProperty[] = "_mirelo_frame_gate";

// Recursive: a window may be hidden while another is being hidden.
std::recursive_mutex& frameGate() {
    static std::recursive_mutex gate;
    return gate;
}

// The GUI thread, once the guard is on. Its own dispatches (the library's other functions come
// here too) go through ungated: they never race its hiding, and Qt's frame thread need not wait
// for the windows' other events.
std::atomic<bool> guarded{false};
std::thread::id guiThread;

using DispatchQueuePending = int (*)(wl_display*, wl_event_queue*);

DispatchQueuePending libraryDispatch() {
    static const DispatchQueuePending real = [] {
        // Loaded by whoever calls: Qt's plugin links it.
        void* library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* found = library ? ::dlsym(library, kDispatchName) : nullptr;
        if (!found) found = ::dlsym(RTLD_NEXT, kDispatchName);
        if (!found) {
            std::fprintf(stderr, "mirelo: %s not found in libwayland-client\n", kDispatchName);
            std::abort();
        }
        return reinterpret_cast<DispatchQueuePending>(found);
    }();
    return real;
}

// Holds the gate while a window is being hidden: from its visibleChanged(false) to its hide event.
class HideGate final : public QObject {
public:
    explicit HideGate(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWindowType()) return false;
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
            watch(window);
        else if (event->type() == QEvent::Hide)
            release(window);
        return false;
    }

private:
    void watch(QWindow* window) {
        if (window->property(kWatchedProperty).toBool()) return;
        window->setProperty(kWatchedProperty, true);
        connect(
            window, &QWindow::visibleChanged, this,
            [this, window](bool visible) {
                if (!visible) hold(window);
            },
            Qt::DirectConnection);
    }

    void hold(QWindow* window) {
        frameGate().lock();
        held_.push_back(window);
        // The hide event always follows on the same call; should it not, the gate opens once
        // the event loop is back rather than never.
        if (held_.size() == 1)
            QMetaObject::invokeMethod(this, &HideGate::releaseAll, Qt::QueuedConnection);
    }

    void release(QWindow* window) {
        const auto last = std::find(held_.rbegin(), held_.rend(), window);
        if (last == held_.rend()) return;
        held_.erase(std::next(last).base());
        frameGate().unlock();
    }

public:
    void releaseAll() {
        for (; !held_.empty(); held_.pop_back()) frameGate().unlock();
    }

private:
    std::vector<QWindow*> held_;  // identities only, the innermost last
};

}  // namespace

void guardWaylandFrames() {
    if (!onWayland()) return;
    QCoreApplication* app = QCoreApplication::instance();
    static QPointer<HideGate> gate;
    gate = new HideGate(app);
    app->installEventFilter(gate);
    // Before Qt's teardown waits for its frame thread, the gate is open whatever happened.
    qAddPostRoutine([] {
        if (gate) gate->releaseAll();
    });
    guiThread = std::this_thread::get_id();
    guarded.store(true, std::memory_order_release);
}

}  // namespace mirelo::platform

// Qt's frame thread, and any other caller of the library's function in this process, comes here.
extern "C" __attribute__((visibility("default"))) int wl_display_dispatch_queue_pending(
    wl_display* display, wl_event_queue* queue) {
    using namespace mirelo::platform;
    if (!guarded.load(std::memory_order_acquire) || std::this_thread::get_id() == guiThread)
        return libraryDispatch()(display, queue);
    const std::lock_guard lock(frameGate());
    return libraryDispatch()(display, queue);
}
