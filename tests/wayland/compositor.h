// A headless Wayland compositor of the test's own (sway), with the tools that drive it, run as an
// unprivileged user since sway refuses to run as root, in network and mount namespaces of its own
// so that its X server cannot meet another on the machine.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

namespace mirelo::wayland_test {

// The compositors the rig runs: sway, GNOME's mutter and KDE's kwin.
enum class Shell { Sway, Mutter, Kwin };

struct CompositorOptions {
    int scale = 1;          // the output's scale (sway only)
    bool xwayland = false;  // an X server inside it, for X clients
    Shell shell = Shell::Sway;
};

class Compositor {
public:
    explicit Compositor(const CompositorOptions& options = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Empty when the compositor runs; otherwise why not (a missing package, a failed start).
    const QString& problem() const { return problem_; }
    bool running() const { return problem_.isEmpty(); }

    // A folder the compositor's user owns, for what the programs under test write.
    QString workFolder() const;
    // Hands a file the test made to the compositor's user.
    bool handOver(const QString& path) const;
    // The environment of a client of the compositor: its runtime folder, WAYLAND_DISPLAY,
    // SWAYSOCK, and with `x11` the XWayland display and Qt's xcb platform instead of Wayland.
    QProcessEnvironment clientEnvironment(bool x11 = false) const;
    // Starts program as the compositor's user in `env`.
    void start(QProcess& process, const QString& program, const QStringList& args,
               const QProcessEnvironment& env) const;
    // Runs a tool as the compositor's user to its end; returns its exit code (-1: it did not run).
    int run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
            bool x11 = false) const;

    // Empty when the compositor and its clients run in namespaces of their own; otherwise why not.
    const QString& isolationProblem() const { return isolationProblem_; }

    // Presses keys in turn: on mutter through its remote-desktop interface, natively on kwin
    // through its fake-input protocol, on sway through wtype, on sway's and kwin's XWayland
    // through xdotool: "Return", "alt+F4". False when they cannot be sent.
    bool keys(const QStringList& keys);
    // Closes the window that has the keyboard as the desktop's close key or button would.
    bool closeActiveWindow();

private:
    bool isolate();
    bool startBus();
    bool startDesktop(const CompositorOptions& options);
    bool startRemoteKeyboard(const CompositorOptions& options);
    bool startSway(const CompositorOptions& options);
    bool startRaiser();
    bool findXDisplay();
    QStringList asUser(const QString& program, const QStringList& args,
                       const QProcessEnvironment& env) const;

    QString problem_, isolationProblem_;
    std::unique_ptr<QTemporaryDir> base_;
    QString runtime_, home_, work_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool switchUser_ = false;
    QString waylandDisplay_, swaySock_, xDisplay_, xAuthority_, busAddress_;
    QProcess namespaces_;  // holds the namespaces every program of the rig is started in
    QProcess bus_;         // mutter's and kwin's session bus
    QProcess remote_;      // mutter's remote-desktop keyboard
    bool x11_ = false;
    Shell shell_ = Shell::Sway;
    QStringList keyboardCommand_;  // the rig's keyboard helper natively on mutter and kwin
    int scripts_ = 0;
    QProcess sway_;        // the compositor (sway, mutter or kwin)
    QProcess keyboard_;  // one wtype kept alive: the seat keeps a keyboard while the test runs
    QProcess raiser_;    // raises the window sway gives the keyboard to (startRaiser)
};

// The user the compositor runs as when the test is root: found, or made once.
bool rigUser(uid_t* uid, gid_t* gid, QString* problem);

}  // namespace mirelo::wayland_test
