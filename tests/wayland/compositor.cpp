// A headless Wayland compositor of the test's own (sway), with the tools that drive it, run as an
// unprivileged user since sway refuses to run as root, in network and mount namespaces of its own
// so that its X server cannot meet another on the machine.
#include "tests/wayland/compositor.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The rig's fake-input keyboard for kwin, where the build has it (tests/wayland.cmake); other
// programs built with the rig do without keys on kwin.
#ifndef MIRELO_KWIN_KEYS_EXE
#define MIRELO_KWIN_KEYS_EXE ""
#endif

namespace mirelo::wayland_test {

namespace {

constexpr char kUserName[] = "mirelo-rig";
constexpr int kStartTimeoutMs = 15000;
constexpr int kToolTimeoutMs = 20000;

// Runs the event loop until `done` holds, waking on changes in `folder` (no polling).
bool waitInFolder(const QString& folder, const std::function<bool()>& done, QProcess* mustLive,
                  int ms) {
    QFileSystemWatcher watcher({folder});
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (mustLive)
        QObject::connect(mustLive, &QProcess::finished, &loop, &QEventLoop::quit);
    timeout.start(ms);
    while (!done()) {
        if (!timeout.isActive() || (mustLive && mustLive->state() == QProcess::NotRunning))
            return false;
        loop.exec();
    }
    return true;
}

bool chownTo(const QString& path, uid_t uid, gid_t gid) {
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// Variables the sanitizers read, passed on to the programs under test, with Qt's logging rules
// and WAYLAND_DEBUG (the protocol traced, when a test is being looked into).
bool passedOn(const QString& name) {
    return name.startsWith(QLatin1String("ASAN_")) || name.startsWith(QLatin1String("LSAN_")) ||
           name.startsWith(QLatin1String("UBSAN_")) || name == QLatin1String("QT_LOGGING_RULES") ||
           name == QLatin1String("WAYLAND_DEBUG");
}

}  // namespace

bool rigUser(uid_t* uid, gid_t* gid, QString* problem) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const passwd* pw = ::getpwnam(kUserName)) {
            *uid = pw->pw_uid;
            *gid = pw->pw_gid;
            return true;
        }
        // Tests started together may race to make it: the loser finds it on the second look.
        QProcess add;
        add.start(QStringLiteral("useradd"),
                  {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                   QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                   QString::fromLatin1(kUserName)});
        add.waitForFinished(kToolTimeoutMs);
    }
    *problem = QStringLiteral("cannot make the user %1").arg(QLatin1String(kUserName));
    return false;
}

Compositor::Compositor(const CompositorOptions& options) {
    x11_ = options.xwayland;
    shell_ = options.shell;
    QStringList tools{QStringLiteral("setpriv")};
    if (options.shell == Shell::Sway)
        tools << QStringLiteral("sway") << QStringLiteral("swaymsg") << QStringLiteral("wtype")
              << QStringLiteral("grim");
    else
        tools << QLatin1String(options.shell == Shell::Mutter ? "mutter" : "kwin_wayland")
              << QStringLiteral("dbus-daemon") << QStringLiteral("python3")
              << QStringLiteral("xdotool") << QStringLiteral("xprop");
    for (const QString& tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            problem_ = QStringLiteral("no %1 here").arg(tool);
            return;
        }
    if (options.xwayland && QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()) {
        problem_ = QStringLiteral("no Xwayland here");
        return;
    }
    uid_ = ::getuid();
    gid_ = ::getgid();
    switchUser_ = ::geteuid() == 0;
    if (switchUser_ && !rigUser(&uid_, &gid_, &problem_)) return;

    base_ = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(base_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ExeOther | QFile::ReadOther);
    runtime_ = base_->filePath(QStringLiteral("runtime"));
    home_ = base_->filePath(QStringLiteral("home"));
    work_ = base_->filePath(QStringLiteral("work"));
    for (const QString& dir : {runtime_, home_, work_}) {
        QDir().mkpath(dir);
        if (switchUser_ && !chownTo(dir, uid_, gid_)) {
            problem_ = QStringLiteral("cannot hand %1 to the rig's user").arg(dir);
            return;
        }
    }
    QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(work_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadOther | QFile::ExeOther);
    if (!isolate()) {
        // Still run, as before: only a display taken by another server beside it can then fail.
        std::fprintf(stderr, "wayland rig: not isolated: %s\n",
                     isolationProblem_.toLocal8Bit().constData());
    }
    if (options.shell != Shell::Sway) {
        if (!startBus()) {
            problem_ = QStringLiteral("no session bus");
        } else if (!startDesktop(options)) {
            if (problem_.isEmpty()) problem_ = QStringLiteral("the compositor did not start");
        } else if (!startRemoteKeyboard(options)) {
            if (problem_.isEmpty())
                problem_ = options.shell == Shell::Mutter
                               ? QStringLiteral("mutter's remote-desktop keyboard did not start")
                               : QStringLiteral("kwin's fake-input keyboard did not start");
        }
        return;
    }
    if (!startSway(options)) {
        if (problem_.isEmpty()) problem_ = QStringLiteral("sway did not start");
        return;
    }
    if (!startRaiser()) {
        problem_ = QStringLiteral("the rig's raiser did not start");
        return;
    }
    if (options.xwayland && !findXDisplay()) {
        problem_ = QStringLiteral("XWayland's display is unknown");
        return;
    }
    if (!options.xwayland) {
        // wtype gives XWayland a keymap without modifiers: X clients get xdotool instead.
        start(keyboard_, QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("3600000")},
              clientEnvironment());
        if (!keyboard_.waitForStarted(kToolTimeoutMs)) problem_ = QStringLiteral("no wtype");
    }
}

Compositor::~Compositor() {
    // The raiser ends by itself once sway has gone (its subscription closes); the namespaces'
    // holder as its standard input closes.
    namespaces_.closeWriteChannel();
    remote_.closeWriteChannel();
    for (QProcess* p : {&keyboard_, &remote_, &sway_, &raiser_, &bus_, &namespaces_}) {
        if (p->state() == QProcess::NotRunning) continue;
        // sway ends its XWayland itself when asked to end.
        if (p != &raiser_ && p != &namespaces_ && p != &remote_) p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QString Compositor::workFolder() const { return work_; }

bool Compositor::handOver(const QString& path) const {
    return !switchUser_ || chownTo(path, uid_, gid_);
}

QStringList Compositor::asUser(const QString& program, const QStringList& args,
                               const QProcessEnvironment& env) const {
    QStringList command;
    if (switchUser_)
        command << QStringLiteral("--reuid=%1").arg(uid_) << QStringLiteral("--regid=%1").arg(gid_)
                << QStringLiteral("--clear-groups") << QStringLiteral("env")
                << QStringLiteral("-i");
    else
        command << QStringLiteral("-i");
    for (const QString& key : env.keys()) command << key + QLatin1Char('=') + env.value(key);
    command << program << args;
    return command;
}

void Compositor::start(QProcess& process, const QString& program, const QStringList& args,
                       const QProcessEnvironment& env) const {
    process.setWorkingDirectory(work_);
    const QString runner = switchUser_ ? QStringLiteral("setpriv") : QStringLiteral("env");
    if (namespaces_.state() != QProcess::Running) {
        process.start(runner, asUser(program, args, env));
        return;
    }
    QStringList command{QStringLiteral("--target"), QString::number(namespaces_.processId())};
    // Without root the namespaces belong to a user namespace of the test's own, entered first.
    if (!switchUser_) command << QStringLiteral("--user") << QStringLiteral("--preserve-credentials");
    // Entering the mount namespace would move the program to its root folder.
    command << QStringLiteral("--net") << QStringLiteral("--mount")
            << QStringLiteral("--wd=") + work_ << QStringLiteral("--")
            << runner << asUser(program, args, env);
    process.start(QStringLiteral("nsenter"), command);
}

// X servers find each other's displays through the abstract sockets of the network namespace and
// the sockets and lock files in /tmp/.X11-unix and /tmp: one started beside the rig (another
// test's Xvfb, a player's desktop) could take the display sway's XWayland chose between its look
// and its bind, or sway's clients could reach that server. So sway and every program of the rig
// run in a network namespace of their own (no abstract socket is shared, and nothing reaches the
// network) and a mount namespace with a /tmp/.X11-unix of their own; the lock files stay shared,
// which only makes both sides pick other numbers. The holder lives until its input closes.
bool Compositor::isolate() {
    for (const char* tool : {"unshare", "nsenter", "python3"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            isolationProblem_ = QStringLiteral("no %1 here").arg(QLatin1String(tool));
            return false;
        }
    // The mount point itself is shared: made if missing, as an X server makes it.
    const QString sockets = QStringLiteral("/tmp/.X11-unix");
    if (!QFileInfo(sockets).isDir() && QDir().mkpath(sockets))
        ::chmod(QFile::encodeName(sockets).constData(), 01777);
    QStringList args;
    if (!switchUser_) args << QStringLiteral("--map-current-user");
    // mount(8) refuses a user other than root even where the namespace allows it: the call itself.
    const QString holder = QStringLiteral(
        "import ctypes, os, sys\n"
        "libc = ctypes.CDLL(None, use_errno=True)\n"
        "if libc.mount(b'mirelo-rig', b'%1', b'tmpfs', 0, b'mode=1777') != 0:\n"
        "    sys.exit('mount: ' + os.strerror(ctypes.get_errno()))\n"
        "print('ready', flush=True)\n"
        "sys.stdin.read()\n").arg(sockets);
    args << QStringLiteral("--net") << QStringLiteral("--mount") << QStringLiteral("--propagation")
         << QStringLiteral("private") << QStringLiteral("python3") << QStringLiteral("-c") << holder;
    namespaces_.setProcessChannelMode(QProcess::SeparateChannels);
    namespaces_.start(QStringLiteral("unshare"), args);
    bool ready = namespaces_.waitForStarted(kStartTimeoutMs);
    while (ready && !namespaces_.canReadLine())
        ready = namespaces_.waitForReadyRead(kStartTimeoutMs);
    if (ready && namespaces_.readLine().trimmed() == "ready") return true;
    isolationProblem_ = QStringLiteral("unshare refused: %1")
                            .arg(QString::fromLocal8Bit(namespaces_.readAllStandardError()).trimmed());
    namespaces_.kill();
    namespaces_.waitForFinished();
    return false;
}

int Compositor::run(const QString& program, const QStringList& args, QByteArray* out,
                    bool x11) const {
    QProcess tool;
    start(tool, program, args, clientEnvironment(x11));
    if (!tool.waitForFinished(kToolTimeoutMs) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out) *out = tool.readAllStandardOutput();
    return tool.exitCode();
}

QProcessEnvironment Compositor::clientEnvironment(bool x11) const {
    QProcessEnvironment env;
    const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
    for (const QString& key : mine.keys())
        if (passedOn(key)) env.insert(key, mine.value(key));
    env.insert(QStringLiteral("PATH"), mine.value(QStringLiteral("PATH"), "/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home_);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
    // A whole path: the test programs give themselves runtime folders of their own.
    if (!waylandDisplay_.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), runtime_ + QLatin1Char('/') + waylandDisplay_);
    if (!swaySock_.isEmpty()) env.insert(QStringLiteral("SWAYSOCK"), swaySock_);
    env.insert(QStringLiteral("MIRELO_RIG"), QLatin1String(shell_ == Shell::Mutter ? "mutter"
                                                           : shell_ == Shell::Kwin ? "kwin"
                                                                                   : "sway"));
    // How a program of the rig presses keys natively on mutter and kwin (Desktop::keys).
    if (!keyboardCommand_.isEmpty())
        env.insert(QStringLiteral("MIRELO_RIG_KEYBOARD"), keyboardCommand_.join(QLatin1Char(' ')));
    if (!busAddress_.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    if (x11) {
        env.insert(QStringLiteral("DISPLAY"), xDisplay_);
        if (!xAuthority_.isEmpty()) env.insert(QStringLiteral("XAUTHORITY"), xAuthority_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    }
    return env;
}

bool Compositor::startSway(const CompositorOptions& options) {
    // Sized like the tests' Xvfb: the game window fits at 2x. Dialogs float over their parent,
    // and a window's request for the keyboard (xdg-activation, _NET_ACTIVE_WINDOW) is granted,
    // as desktops grant it to the program that has the keyboard.
    const QString config = base_->filePath(QStringLiteral("sway.cfg"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QStringLiteral("output HEADLESS-1 resolution 1920x1440 scale %1\n"
                              "xwayland %2\n"
                              "focus_on_window_activation focus\n"
                              "default_border normal\n")
                   .arg(options.scale)
                   .arg(options.xwayland ? QLatin1String("enable") : QLatin1String("disable"))
                   .toUtf8());
    file.close();
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    QProcessEnvironment env = clientEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    sway_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sway_.setStandardOutputFile(QProcess::nullDevice());
    start(sway_, QStringLiteral("sway"), {QStringLiteral("-c"), config}, env);
    if (!sway_.waitForStarted(kStartTimeoutMs)) return false;
    const QDir dir(runtime_);
    const bool up = waitInFolder(
        runtime_,
        [&] {
            const QStringList wl = dir.entryList({QStringLiteral("wayland-?")}, QDir::System);
            const QStringList ipc =
                dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            if (wl.isEmpty() || ipc.isEmpty()) return false;
            waylandDisplay_ = wl.front();
            swaySock_ = dir.filePath(ipc.front());
            return true;
        },
        &sway_, kStartTimeoutMs);
    if (!up) return false;
    // The IPC socket exists before sway listens on it; the first answer tells it is ready.
    QByteArray version;
    return run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_version")},
               &version) == 0;
}

// Desktops raise the window they give the keyboard to, also when a program asks for it (GNOME's
// and KDE's window managers do, for an X window's _NET_ACTIVE_WINDOW and for Wayland's
// xdg-activation alike). sway 1.7 raises a floating window on a click and on its own focus
// command, but only focuses one whose activation it grants, and it ignores an X window's own
// restacking requests and its WM_TRANSIENT_FOR: without this a modal box whose parent was clicked
// could never come back on top, whatever the program asked for. So the rig's desktop raises each
// floating window that gets the keyboard, through the focus command; focusing the window that
// already has the keyboard sends no window event, so this does not feed itself; a tick tells
// whoever waits on the window tree that it changed. The first tick, sent as the subscription
// starts, tells that the raiser is listening.
bool Compositor::startRaiser() {
    const QString ready = runtime_ + QStringLiteral("/raiser-ready");
    const QString script =
        QStringLiteral(
            "swaymsg -m -t subscribe '[\"window\",\"tick\"]' | while IFS= read -r event; do\n"
            "  case $event in\n"
            "    *'\"first\": true'*) : > '%1' ;;\n"
            "    *'\"change\": \"focus\"'*)\n"
            "      swaymsg -q '[con_id=__focused__ floating] focus' 2>/dev/null &&\n"
            "        swaymsg -q -t send_tick raised 2>/dev/null ;;\n"
            "  esac\n"
            "done\n")
            .arg(ready);
    raiser_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    raiser_.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment env = clientEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    start(raiser_, QStringLiteral("sh"), {QStringLiteral("-c"), script}, env);
    if (!raiser_.waitForStarted(kStartTimeoutMs)) return false;
    return waitInFolder(runtime_, [&] { return QFile::exists(ready); }, &raiser_, kStartTimeoutMs);
}

bool Compositor::findXDisplay() {
    // sway gives its own children XWayland's display; one of them writes it down.
    const QString note = work_ + QStringLiteral("/x-display");
    if (run(QStringLiteral("swaymsg"),
            {QStringLiteral("exec"), QStringLiteral("printenv DISPLAY > %1.tmp && mv %1.tmp %1")
                                         .arg(note)}) != 0)
        return false;
    if (!waitInFolder(work_, [&] { return QFile::exists(note); }, &sway_, kStartTimeoutMs))
        return false;
    QFile file(note);
    if (!file.open(QIODevice::ReadOnly)) return false;
    xDisplay_ = QString::fromUtf8(file.readAll()).trimmed();
    return !xDisplay_.isEmpty();
}

// A session bus of the rig's own, in its namespaces: mutter and kwin offer their interfaces on it.
bool Compositor::startBus() {
    bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = clientEnvironment();
    start(bus_, QStringLiteral("dbus-daemon"),
          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")},
          env);
    bool ready = bus_.waitForStarted(kStartTimeoutMs);
    while (ready && !bus_.canReadLine()) ready = bus_.waitForReadyRead(kStartTimeoutMs);
    if (!ready) return false;
    busAddress_ = QString::fromUtf8(bus_.readLine()).trimmed();
    return !busAddress_.isEmpty();
}

// mutter (headless, one virtual monitor) or kwin (its virtual backend), with XWayland; each starts
// a command once it is up, which writes down the X display its clients get. Debian's kwin_wayland
// carries the file capability cap_sys_resource, which a container may refuse to grant: a copy
// without it runs, still named kwin_wayland (kwin finds its own files by that name).
bool Compositor::startDesktop(const CompositorOptions& options) {
    const QString note = work_ + QStringLiteral("/x-display");
    QStringList noteCommand{QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("printenv DISPLAY XAUTHORITY > %1.tmp; mv %1.tmp %1").arg(note)};
    QString program;
    QStringList args;
    QProcessEnvironment env = clientEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (options.shell == Shell::Mutter) {
        // mutter ends with its command: this one stays until mutter goes.
        noteCommand[2] += QStringLiteral("; exec tail --pid=$PPID -f /dev/null");
        program = QStringLiteral("mutter");
        args << QStringLiteral("--headless") << QStringLiteral("--virtual-monitor")
             << QStringLiteral("1280x800") << QStringLiteral("--wayland")
             << QStringLiteral("--") << noteCommand;
    } else {
        const QString copy = base_->filePath(QStringLiteral("kwin/kwin_wayland"));
        QDir().mkpath(QFileInfo(copy).path());
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), copy)) {
            problem_ = QStringLiteral("cannot copy kwin_wayland");
            return false;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::ExeOther);
        ::chmod(QFile::encodeName(QFileInfo(copy).path()).constData(), 0755);
        program = copy;
        args << QStringLiteral("--virtual") << QStringLiteral("--width") << QStringLiteral("1280")
             << QStringLiteral("--height") << QStringLiteral("800") << QStringLiteral("--xwayland")
             // One command line, split by kwin as a shell would.
             << QStringLiteral("sh -c '%1'").arg(noteCommand[2]);
        env.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
        // kwin grants its fake-input protocol to the program whose .desktop file (found through
        // KDE's service cache, built from XDG_DATA_DIRS) names it in X-KDE-Wayland-Interfaces
        // and whose Exec is that program's own path.
        const QString keysExe = QStringLiteral(MIRELO_KWIN_KEYS_EXE);
        if (!keysExe.isEmpty()) {
            const QString share = base_->filePath(QStringLiteral("share"));
            QDir().mkpath(share + QStringLiteral("/applications"));
            QFile entry(share + QStringLiteral("/applications/mirelo-kwin-keys.desktop"));
            if (entry.open(QIODevice::WriteOnly))
                entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Mirelo's rig keyboard\n"
                                           "Exec=%1\nNoDisplay=true\n"
                                           "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
                                .arg(keysExe)
                                .toUtf8());
            entry.close();
            for (const QString& dir : {share, share + QStringLiteral("/applications")})
                ::chmod(QFile::encodeName(dir).constData(), 0755);
            env.insert(QStringLiteral("XDG_DATA_DIRS"),
                       share + QStringLiteral(":/usr/local/share:/usr/share"));
        }
    }
    sway_.setProcessChannelMode(QProcess::MergedChannels);
    sway_.setStandardOutputFile(base_->filePath(QStringLiteral("compositor.log")));
    start(sway_, program, args, env);
    if (!sway_.waitForStarted(kStartTimeoutMs)) return false;
    const QDir dir(runtime_);
    const bool up = waitInFolder(
        runtime_,
        [&] {
            if (!dir.exists(QStringLiteral("wayland-0"))) return false;
            waylandDisplay_ = QStringLiteral("wayland-0");
            return true;
        },
        &sway_, kStartTimeoutMs);
    if (!up) {
        QFile log(base_->filePath(QStringLiteral("compositor.log")));
        if (log.open(QIODevice::ReadOnly)) problem_ = QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    if (!waitInFolder(work_, [&] { return QFile::exists(note); }, &sway_, kStartTimeoutMs))
        return false;
    QFile file(note);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // mutter's XWayland asks its clients for a cookie.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    xDisplay_ = lines.value(0).trimmed();
    xAuthority_ = lines.value(1).trimmed();
    return !options.xwayland || !xDisplay_.isEmpty();
}

// The rig's keyboard natively on mutter and kwin, a helper that reads a line of keys, presses them
// and answers "done" once they are pressed. On mutter, its remote-desktop interface: a session
// whose keyboard presses keys by their keysyms (a python3-dbus script). On kwin, its fake-input
// protocol (mirelo-kwin-keys, granted by its .desktop file). The programs of the rig get the
// helper's command (MIRELO_RIG_KEYBOARD) for their X clients' keys too: XTEST's keys under kwin's
// XWayland can lose their modifiers when kwin sends XWayland its own keyboard state (an Alt+S came
// as a bare S in 2 of 6 runs). The rig's own keys to kwin's XWayland (a lone Enter) go through
// xdotool: the fake keyboard's first key to XWayland was lost in 1 of 6 runs.
bool Compositor::startRemoteKeyboard(const CompositorOptions& options) {
    if (options.shell == Shell::Kwin) {
        const QString keysExe = QStringLiteral(MIRELO_KWIN_KEYS_EXE);
        if (keysExe.isEmpty()) {
            problem_ = QStringLiteral(
                "no mirelo-kwin-keys in this build (libwayland-dev, libwayland-bin and "
                "plasma-wayland-protocols were missing as it was configured)");
            return false;
        }
        keyboardCommand_ = QStringList{keysExe};
    } else {
        const QString script = base_->filePath(QStringLiteral("mutter-keys.py"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(
            "import dbus, sys\n"
            "bus = dbus.SessionBus()\n"
            "name = 'org.gnome.Mutter.RemoteDesktop'\n"
            "path = dbus.Interface(bus.get_object(name, '/org/gnome/Mutter/RemoteDesktop'), name).CreateSession()\n"
            "session = dbus.Interface(bus.get_object(name, path), name + '.Session')\n"
            "session.Start()\n"
            "syms = {'Return': 0xff0d, 'Escape': 0xff1b, 'F4': 0xffc1, 'F5': 0xffc2, 'alt': 0xffe9,\n"
            "        'Down': 0xff54, 'Right': 0xff53, 'Left': 0xff51, 'Up': 0xff52, 'Shift_L': 0xffe1,\n"
            "        'BackSpace': 0xff08, 'Tab': 0xff09}\n"
            "def key(name):\n"
            "    return syms[name] if name in syms else ord(name)\n"
            "# The first key after the keyboard appears can be lost: a Shift first.\n"
            "session.NotifyKeyboardKeysym(key('Shift_L'), True)\n"
            "session.NotifyKeyboardKeysym(key('Shift_L'), False)\n"
            "print('ready', flush=True)\n"
            "for line in sys.stdin:\n"
            "    for press in line.split():\n"
            "        parts = press.split('+')\n"
            "        for p in parts: session.NotifyKeyboardKeysym(key(p), True)\n"
            "        for p in reversed(parts): session.NotifyKeyboardKeysym(key(p), False)\n"
            "    print('done', flush=True)\n");
        file.close();
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        keyboardCommand_ = QStringList{QStringLiteral("python3"), script};
    }
    if (options.shell == Shell::Kwin && options.xwayland) return true;
    remote_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // mutter takes its bus names after it has started its command: waited for (gdbus wait).
    const QString waitFor = options.shell == Shell::Mutter
                                ? QStringLiteral("gdbus wait --session --timeout 15 "
                                                 "org.gnome.Mutter.RemoteDesktop && ")
                                : QString();
    start(remote_, QStringLiteral("sh"),
          QStringList{QStringLiteral("-c"), waitFor + QStringLiteral("exec \"$@\""),
                      QStringLiteral("keys")} +
              keyboardCommand_,
          clientEnvironment());
    bool ready = remote_.waitForStarted(kStartTimeoutMs);
    while (ready && !remote_.canReadLine()) ready = remote_.waitForReadyRead(kStartTimeoutMs);
    return ready && remote_.readLine().trimmed() == "ready";
}

bool Compositor::keys(const QStringList& keys) {
    // sway's XWayland gets xdotool (wtype gives XWayland a keymap without modifiers), and so does
    // kwin's (startRemoteKeyboard); mutter's own keys (its close key) come from its input, not from
    // XWayland's test extension.
    if (x11_ && shell_ != Shell::Mutter) {
        QStringList args{QStringLiteral("key")};
        args << keys;
        return run(QStringLiteral("xdotool"), args, nullptr, true) == 0;
    }
    if (!swaySock_.isEmpty()) {
        QStringList args;
        for (const QString& k : keys) {
            const QStringList parts = k.split(QLatin1Char('+'));
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) args << QStringLiteral("-M") << parts[i];
            args << QStringLiteral("-k") << parts.last();
            for (qsizetype i = parts.size() - 2; i >= 0; --i) args << QStringLiteral("-m") << parts[i];
        }
        return run(QStringLiteral("wtype"), args) == 0;
    }
    if (remote_.state() != QProcess::Running) return false;
    remote_.write(keys.join(QLatin1Char(' ')).toUtf8() + '\n');
    bool done = true;
    while (done && !remote_.canReadLine()) done = remote_.waitForReadyRead(kToolTimeoutMs);
    return done && remote_.readLine().trimmed() == "done";
}

bool Compositor::closeActiveWindow() {
    if (shell_ == Shell::Mutter) return keys({QStringLiteral("alt+F4")});
    if (!swaySock_.isEmpty()) return run(QStringLiteral("swaymsg"), {QStringLiteral("kill")}) == 0;
    // kwin: its close key is a global shortcut, which needs KDE's shortcut service; a script closes
    // the active window as the close button would.
    const QString script = work_ + QStringLiteral("/close.js");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("workspace.activeClient.closeWindow();\n");
    file.close();
    QByteArray out;
    if (run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
             QStringLiteral("org.kde.KWin"), QStringLiteral("--object-path"), QStringLiteral("/Scripting"),
             QStringLiteral("--method"), QStringLiteral("org.kde.kwin.Scripting.loadScript"), script,
             QStringLiteral("close%1").arg(++scripts_)},
            &out) != 0)
        return false;
    // "(N,)": the script's number; kwin 5.27 serves it at /Scripting/ScriptN (older ones at /N).
    const QString id = QString::fromUtf8(out).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    for (const QString& path : {QStringLiteral("/Scripting/Script") + id, QLatin1Char('/') + id})
        if (run(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.kde.KWin"), QStringLiteral("--object-path"), path,
                 QStringLiteral("--method"), QStringLiteral("org.kde.kwin.Script.run")}) == 0)
            return true;
    return false;
}

}  // namespace mirelo::wayland_test
