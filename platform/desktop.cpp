// The desktop's quirks the programs work round, and the one way to end without Qt's teardown.
//
// Measured on Debian 12: Qt 6.4.2, fontconfig 2.14.1, libxcb 1.15, Xvfb 21.1.7,
// libwayland-client 1.21.0, qt6-wayland 6.4.2, sway 1.7, mutter 43.8.
#include "platform/desktop.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>
#include <xcb/xproto.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/platform_name.h"
#include "platform/wayland_frames.h"

namespace mirelo::platform {

namespace {

// What the connection to the X server may hold on its way out.
constexpr int kDisplaySendBuffer = 2 * 1024 * 1024;

// fontconfig takes its language from the locale, and Qt names each installed family in that
// language: under ja_JP "IPAPGothic" is known only as "IPA Pゴシック", so a look-up by the first
// name misses the face, and Qt's own widgets get another default face and fallbacks. Pinned to
// the look the windows were laid out in, which is also the one under the C locale.
// Still needed when, with this line left out, `ctest -R '^i18n\.'` finds the ja_JP.UTF-8
// pictures differing from the C ones.
void pinFontLanguage() { qputenv("FC_LANG", "en"); }

// Qt's xcb platform sends a window's image through shared memory by default: each put costs a
// round trip to the server (two wake-ups of the program) and reaches the window as one request
// per rectangle, so a busy board could reach the screen in parts (1 to 4 repaints in 200 split
// under load, Xvfb 21.1.7). Through the connection every repaint lands in one copy. Qt turns
// shared memory off when the variable is set at all, so a player's 0 is taken out to turn it
// back on. Still needed when `QT_XCB_NO_MITSHM=0 SECTIONS="wakeups frames" bench/run-all` shows
// more wake-ups or split repaints than without it.
void imagesThroughTheConnection() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    else if (qgetenv("QT_XCB_NO_MITSHM") == "0")
        qunsetenv("QT_XCB_NO_MITSHM");
}

// With the images through the connection, a full repaint at 3x is some 8 MB and a busy tick's a
// few hundred kilobytes, where Linux's default send buffer is 208 KB (net.core.wmem_default):
// the window's thread slept on a full socket until the server had read the frame before. The
// system caps what is asked at its own net.core.wmem_max. Still needed when
// `SECTIONS=keys QT_SCALE_FACTOR=3 bench/run-all` shows a longer p90 with it left out.
void widenDisplayConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;  // not on X11
    // The connection's own library is loaded with the platform plugin, not linked in here.
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!xcb) return;
    using FileDescriptor = int (*)(void*);
    const auto fileDescriptor =
        reinterpret_cast<FileDescriptor>(dlsym(xcb, "xcb_get_file_descriptor"));
    const int fd = fileDescriptor ? fileDescriptor(x11->connection()) : -1;
    dlclose(xcb);
    if (fd < 0) return;
    const int bytes = kDisplaySendBuffer;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

// Qt 6.4's Wayland platform asks the compositor to activate the window with the keyboard each
// time the application's focus object changes (one connection, made with the application as its
// receiver as the platform starts, the only one of that signal). Each request carries an
// xdg-activation token asked for while that window had the keyboard, and sway 1.7 grants it
// whenever it arrives: as a game ended, sway handed the keyboard to the title window when the
// game window went, Qt asked to activate the title window twice as its focus object changed, the
// name entry mapped and got the keyboard, and then the two grants took it back to the title
// window, which the entry blocks. Cut, a window asks for the keyboard only where the program
// calls activateWindow. Still needed when, with this cut left out, a run with `WAYLAND_DEBUG=1`
// shows `xdg_activation_v1.activate` requests for the title window after the name entry's surface
// got the keyboard, and the rig's recorded games (`ctest -R '^wayland\.NativeWayland\.AGame'`)
// find the keyboard away from the name entry.
void activateOnlyWhenAsked() {
    if (!onWayland()) return;
    QObject::disconnect(qApp, &QGuiApplication::focusObjectChanged, qApp, nullptr);
}

// When the display goes away, Qt 6.4 prints one warning and ends the process at once with status
// 1, which skipped the orderly end a logout gets (the name being typed, the ranking, the
// recording, the lock file were lost or left behind). Its xcb platform calls exit(1) on the main
// thread from its event handling ("The X11 connection broke (error 1). Did the X11 server
// die?"); its Wayland platform calls _exit(1) from its event thread ("The Wayland connection
// broke. Did the Wayland compositor die?"), so no exit handler can help there. The warning is
// the one sign both give before they end: a message handler of the program's, installed once
// the application exists, catches it and ends the program itself. Still needed while killing
// the X server or the compositor under `mirelo` shows Qt's own line instead of the program's
// "the display went away" (`ctest -R DisplayLost`).
constexpr const char* kDisplayLostWarnings[] = {
    "The X11 connection broke",
    "The Wayland connection broke",
    "The Wayland connection experienced a fatal error",
};
// How long Qt's event thread waits for the main thread's logout before it ends the process
// itself (a main thread stuck elsewhere).
constexpr int kLogoutWaitMs = 5000;

QtMessageHandler gPreviousHandler = nullptr;
std::function<void()> gLogout;
std::once_flag gDisplayLostOnce;
std::atomic<bool> gLoggingOut{false};
QByteArray gDisplayLostReason;

[[noreturn]] void endForLostDisplay() {
    std::fprintf(stderr, "%s: the display went away (%s)\n", program_invocation_short_name,
                 gDisplayLostReason.constData());
    endWithoutTeardown(1);
}

// On the main thread: the logout, then the end. A second call while the logout runs (the
// display's loss noticed again from inside it) ends at once.
[[noreturn]] void logOutAndEnd() {
    if (!gLoggingOut.exchange(true) && gLogout) gLogout();
    endForLostDisplay();
}

void displayLost(const QString& reason) {
    std::call_once(gDisplayLostOnce, [&] { gDisplayLostReason = reason.toLocal8Bit(); });
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) logOutAndEnd();
    // Qt's event thread: the main thread logs out and ends the process; this one waits for it,
    // since Qt ends the process as soon as the warning returns.
    static QSemaphore never;
    QMetaObject::invokeMethod(app, [] { logOutAndEnd(); }, Qt::QueuedConnection);
    never.tryAcquire(1, kLogoutWaitMs);
    endForLostDisplay();
}

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtFatalMsg || type == QtCriticalMsg)
        for (const char* warning : kDisplayLostWarnings)
            if (message.startsWith(QLatin1String(warning))) displayLost(message);
    if (gPreviousHandler) gPreviousHandler(type, context, message);
}

// Qt 6.4's xcb platform ignores the DestroyNotify of its own top-level window: a window
// destroyed from outside (XDestroyWindow, as `xdotool windowclose` does) stayed open inside the
// program with nothing on the screen, so a game window's game went on unseen and the program
// never ended, and a destroyed name entry kept the title window blocked for ever. The window is
// closed instead as the close box closes it (the same close event, the same path), and the X
// errors Qt's later requests on the dead window earn are dropped. Still needed when
// `xdotool windowclose` on the game window leaves the process running
// (`ctest -R DestroyedFromOutside`).
class DestroyedWindows final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & 0x7f;
        if (type == 0)  // an error
            return dead_.count(reinterpret_cast<const xcb_generic_error_t*>(event)->resource_id) > 0;
        if (type != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyed->event != destroyed->window) return false;  // a child's, reported to its parent
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->handle() || window->winId() != destroyed->window) continue;
            dead_.insert(destroyed->window);
            // Once Qt is back in its event loop, as the desktop's close would come.
            QTimer::singleShot(0, window, [w = QPointer<QWindow>(window)] {
                if (w) w->close();
            });
        }
        return false;
    }

private:
    std::set<quint32> dead_;
};

void watchDestroyedWindows() {
    if (!qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) return;
    static DestroyedWindows filter;
    qGuiApp->installNativeEventFilter(&filter);
}

// GNOME's mutter 43 offers Wayland windows no server-side decorations (no
// zxdg_decoration_manager_v1), so Qt 6.4 draws its own title bars there, whose maximise button
// does nothing on these fixed-size windows (its decoration reads no window flags); an X window
// gets GNOME's own bar from mutter, without maximise, as the desktop's other windows have it.
// A platform the player chose (QT_QPA_PLATFORM, or -platform, which wins over it) stays. Still
// needed when `ctest -R '^wayland\.Mutter\.Native'` prints that mutter offers server-side
// decorations.
void throughXWaylandOnGnome() {
    if (throughXWayland(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                        qEnvironmentVariableIsSet("QT_QPA_PLATFORM"),
                        !qEnvironmentVariableIsEmpty("DISPLAY"),
                        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Registered last steps of an end without teardown.
constexpr int kMaxLastSteps = 8;
void (*gLastSteps[kMaxLastSteps])() = {};
std::atomic<int> gLastStepCount{0};

void endAtExit(int status, void*) { endWithoutTeardown(status); }

}  // namespace

bool throughXWayland(const QString& currentDesktop, bool platformChosen, bool xDisplay,
                     bool waylandDisplay) {
    if (platformChosen || !xDisplay || !waylandDisplay) return false;
    return currentDesktop.split(QLatin1Char(':')).contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

void beforeApplication() {
    pinFontLanguage();
    imagesThroughTheConnection();
    throughXWaylandOnGnome();
}

void afterApplication() {
    static bool done = false;
    if (done || !QCoreApplication::instance()) return;
    done = true;
    guardWaylandFrames();
    widenDisplayConnection();
    activateOnlyWhenAsked();
    gPreviousHandler = qInstallMessageHandler(&watchMessages);
    watchDestroyedWindows();
}

void onDisplayLost(std::function<void()> logout) { gLogout = std::move(logout); }

// Qt 6.4's Wayland teardown can hang for ever: its event thread may quit holding a read it was
// prepared for, the frame thread then waits in wl_display_read_events() for that read and the
// teardown waits for the frame thread (1 of 911 runs of the rig's clients). A game left so would
// keep no window and hold the single-copy lock. Still needed when the rig's client tests, run
// some thousand times with the programs returning from main on Wayland, never hang at their end.
bool teardownCanHang() { return onWayland(); }

// Qt 6.4.2's xdg-shell asks the compositor for an activation token through the window that has
// the keyboard, and reads that window's platform window without looking
// (QWaylandXdgSurface::requestActivate): a menu that has just closed is still the focus window
// for a moment, with none, and the program ends with SIGSEGV. Measured natively on kwin 5.27,
// the level question opened from the menu by keys as soon as the menu showed: 5 crashes in 15
// runs (the rig's Kwin.NativeAGameByKeys... case now waits for each menu to take its first key
// and no longer meets that moment: 0 in 93 runs without this check). To see that it is still
// needed, read QWaylandXdgSurface::requestActivate in the Qt in use.
bool activationIsSafe() {
    const QWindow* focus = QGuiApplication::focusWindow();
    return !focus || focus->handle();
}

void endWithoutTeardown(int status) {
    for (int k = gLastStepCount.load() - 1; k >= 0; --k)
        if (gLastSteps[k]) gLastSteps[k]();
    std::fflush(nullptr);
    std::_Exit(status);
}

void runBeforeEndWithoutTeardown(void (*step)()) {
    const int count = gLastStepCount.load();
    for (int k = 0; k < count; ++k)
        if (gLastSteps[k] == step) return;
    if (count == kMaxLastSteps) {
        std::fprintf(stderr, "mirelo: too many last steps\n");
        std::abort();
    }
    gLastSteps[count] = step;
    gLastStepCount.store(count + 1);
}

void endWithoutTeardownAtExit() {
    static std::atomic<bool> registered{false};
    if (!registered.exchange(true)) on_exit(&endAtExit, nullptr);
}

}  // namespace mirelo::platform
