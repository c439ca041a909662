// What a test program inside the rig's compositor uses: key presses (the rig's keyboard helper on
// mutter and kwin, wtype on sway, xdotool under sway's XWayland), sway's window tree,
// screenshots, and a player thread that waits for the desktop while the program's event loop runs.
#include "tests/wayland/desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSize>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace mirelo::wayland_test {

namespace {

// Bounds a single wait, not a whole call: the helper's start, each wait for its "ready" line and
// the wait for its answer may each take this long.
constexpr int kToolTimeoutMs = 20000;

// Runs a tool to its end: pumping events on the GUI thread, blocking on any other.
bool runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    // runPumping gives back only success or failure, so a call that wants the tool's output blocks
    // even on the GUI thread.
    if (QThread::currentThread() == QCoreApplication::instance()->thread() && !out)
        return runPumping(program, args, kToolTimeoutMs);
    QProcess tool;
    tool.start(program, args);
    // On this path `out` is left as it was, so callers that passed an empty array parse an empty
    // one.
    if (!tool.waitForFinished(kToolTimeoutMs)) return false;
    if (out) *out = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// An empty object when swaymsg fails or prints something other than a JSON object; views() then
// returns an empty list, just as when the process has no window.
QJsonObject tree() {
    QByteArray out;
    if (!runTool(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"),
                                             QStringLiteral("get_tree")},
                 &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}

QRect rectOf(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    return QRect(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
                 o.value(QLatin1String("width")).toInt(), o.value(QLatin1String("height")).toInt());
}

// Walks the whole tree depth first. The stacking index counts the floating windows of other
// processes too: with another program's window first and two of ours after it, ours get 1 and 2.
// Only the order of these numbers means something. Tiled children inside a floating container get
// -1 again.
void collect(const QJsonObject& node, int stacking, QList<View>* views) {
    // A node without a pid reads as 0, which never equals this process's id, so plain containers
    // are passed over but still searched.
    if (node.value(QLatin1String("pid")).toInteger() == ::getpid()) {
        View v;
        v.id = node.value(QLatin1String("id")).toInteger();
        const QRect rect = rectOf(node.value(QLatin1String("rect")));
        const QRect inner = rectOf(node.value(QLatin1String("window_rect")));
        // window_rect is relative to rect. With rect at 100,50 and an inner rect at 2,20 of
        // 300x200, the content is 300x200 at 102,70.
        v.content = QRect(rect.topLeft() + inner.topLeft(), inner.size());
        v.focused = node.value(QLatin1String("focused")).toBool();
        v.stacking = stacking;
        v.appId = node.value(QLatin1String("app_id")).toString();
        // XWayland windows have no app_id in the tree, so their X class stands in for it.
        if (v.appId.isEmpty())
            v.appId = node.value(QLatin1String("window_properties"))
                          .toObject()
                          .value(QLatin1String("class"))
                          .toString();
        v.title = node.value(QLatin1String("name")).toString();
        views->append(v);
    }
    for (const QJsonValue& child : node.value(QLatin1String("nodes")).toArray())
        collect(child.toObject(), -1, views);
    const QJsonArray floating = node.value(QLatin1String("floating_nodes")).toArray();
    for (qsizetype i = 0; i < floating.size(); ++i)
        collect(floating[i].toObject(), static_cast<int>(i), views);
}

}  // namespace

Desktop::Desktop() {
    x11_ = qgetenv("QT_QPA_PLATFORM") == "xcb";
    sway_ = !qEnvironmentVariableIsEmpty("SWAYSOCK");
    // When the variable is unset the list is empty, and that is what sends keys() and type() on to
    // xdotool or wtype.
    helperCommand_ = QProcess::splitCommand(qEnvironmentVariable("MIRELO_RIG_KEYBOARD"));
}

// Defined here because the header only declares QProcess, and unique_ptr needs the complete type
// to delete it.
Desktop::~Desktop() {
    if (!helper_) return;
    // Closing its input tells the helper that no more keys come; it is killed only if it has not
    // ended within 5 seconds.
    helper_->closeWriteChannel();
    if (!helper_->waitForFinished(5000)) helper_->kill();
    helper_->waitForFinished();
}

// The helper reads a line of keys and answers "done" once they are pressed; the answer is
// waited for with the program's events handled, as a key may open a window.
bool Desktop::helperKeys(const QStringList& keys) const {
    // Started with the first keys and kept for later calls, so the "ready" handshake is done once.
    if (!helper_) {
        QStringList command = helperCommand_;
        helper_ = std::make_unique<QProcess>();
        // Its errors go to the test's own stderr, leaving stdout to the answers read below.
        helper_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString program = command.takeFirst();
        helper_->start(program, command);
        if (!helper_->waitForStarted(kToolTimeoutMs)) return false;
        while (!helper_->canReadLine())
            if (!helper_->waitForReadyRead(kToolTimeoutMs)) return false;
        if (helper_->readLine().trimmed() != "ready") return false;
    }
    // One request is one line: "alt+F4" and "Return" are sent as "alt+F4 Return".
    helper_->write(keys.join(QLatin1Char(' ')).toUtf8() + '\n');
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(helper_.get(), &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
    // Without this, a helper that dies would be noticed only at the timeout.
    QObject::connect(helper_.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(kToolTimeoutMs);
    // Output may arrive in pieces, so a wake-up does not mean a whole line is there. The
    // single-shot timer is inactive once it has fired, which is how the loop recognises the
    // timeout.
    while (!helper_->canReadLine()) {
        if (!timeout.isActive() || helper_->state() != QProcess::Running) return false;
        loop.exec();
    }
    return helper_->readLine().trimmed() == "done";
}

int Desktop::scale() const {
    QByteArray out;
    if (!runTool(QStringLiteral("swaymsg"),
                 {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")}, &out))
        return 1;
    const QJsonArray outputs = QJsonDocument::fromJson(out).array();
    // Only the first output counts, and the cast drops a fraction: 1.5 gives 1.
    return outputs.isEmpty()
               ? 1
               : static_cast<int>(outputs[0].toObject().value(QLatin1String("scale")).toDouble());
}

bool Desktop::keys(const QStringList& keys) const {
    // The helper takes precedence over xdotool, even when x11_ is set.
    if (!helperCommand_.isEmpty()) return helperKeys(keys);
    if (x11_) {
        QStringList args{QStringLiteral("key")};
        for (const QString& k : keys) args << (k.startsWith(QLatin1Char('#')) ? k.mid(1) : k);
        return runTool(QStringLiteral("xdotool"), args);
    }
    QStringList args;
    for (const QString& k : keys) {
        const qsizetype plus = k.indexOf(QLatin1Char('+'));
        // "alt+F4" becomes "-M alt -k F4 -m alt", so the modifier is released before the next key.
        // A name that starts with "+" is taken as a plain key.
        if (plus > 0) {
            const QString mod = k.left(plus);
            args << QStringLiteral("-M") << mod << QStringLiteral("-k") << k.mid(plus + 1)
                 << QStringLiteral("-m") << mod;
        } else {
            args << QStringLiteral("-k") << k;
        }
    }
    return runTool(QStringLiteral("wtype"), args);
}

bool Desktop::type(const QString& text) const {
    if (!helperCommand_.isEmpty()) {
        QStringList letters;
        for (const QChar c : text) letters << QString(c);
        return helperKeys(letters);
    }
    // xdotool maps each character outside the keymap onto a spare key code in turn: at its
    // default pace XWayland can drop one of them.
    if (x11_)
        return runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    // The "--" ends wtype's options, so text starting with a dash is typed and not parsed.
    return runTool(QStringLiteral("wtype"), {QStringLiteral("--"), text});
}

// xdotool sleeps in seconds and wtype in milliseconds: 1500 is passed as "1.5" or "1500". The hold
// is part of the tool's run, so ms has to stay well below kToolTimeoutMs.
bool Desktop::hold(const QString& key, int ms) const {
    if (x11_)
        return runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("keydown"), key, QStringLiteral("sleep"),
                        QString::number(ms / 1000.0), QStringLiteral("keyup"), key});
    return runTool(QStringLiteral("wtype"), {QStringLiteral("-P"), key, QStringLiteral("-s"),
                                             QString::number(ms), QStringLiteral("-p"), key});
}

QList<View> Desktop::views() const {
    QList<View> views;
    collect(tree(), -1, &views);
    return views;
}

bool Desktop::focus(const View& view) const {
    return runTool(QStringLiteral("swaymsg"),
                   {QStringLiteral("[con_id=%1]").arg(view.id), QStringLiteral("focus")});
}

QImage Desktop::grab(const QRect& logical) const {
    QByteArray png;
    // The result is not checked here: output that is no PNG, or none, makes fromData return a null
    // image, which callers can test for.
    runTool(QStringLiteral("grim"),
            {QStringLiteral("-g"), QStringLiteral("%1,%2 %3x%4")
                                       .arg(logical.x())
                                       .arg(logical.y())
                                       .arg(logical.width())
                                       .arg(logical.height()),
             QStringLiteral("-")},
            &png);
    return QImage::fromData(png, "PNG");
}

// Blocks without handling the calling thread's events, so it belongs on the player thread: on the
// GUI thread the program could not react meanwhile. `done` runs on the calling thread.
bool Desktop::waitForViews(const std::function<bool(const QList<View>&)>& done, int ms) const {
    // Subscribed before the first look, so that no change falls between the look and the wait;
    // the rig's raiser restacks without a window event, and sends a tick.
    QProcess events;
    events.start(QStringLiteral("swaymsg"), {QStringLiteral("-m"), QStringLiteral("-t"),
                                             QStringLiteral("subscribe"),
                                             QStringLiteral("[\"window\",\"tick\"]")});
    if (!events.waitForStarted(kToolTimeoutMs)) return false;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    // The condition is tested before the clock, so there is at least one look even with ms 0, and
    // a last one after the time has run out.
    while (!(met = done(views())) && clock.elapsed() < ms) {
        // Kept at 1 or more because the clock may have passed ms by now, and -1 would wait without
        // limit.
        events.waitForReadyRead(static_cast<int>(std::max<qint64>(1, ms - clock.elapsed())));
        // Events only wake the loop; the state comes from reading the tree again, so their text is
        // dropped.
        events.readAllStandardOutput();
    }
    events.kill();
    events.waitForFinished();
    return met;
}

// The pointer leads into the caller's list, so it is valid only while that list lives unchanged;
// do not pass a temporary. With equal sizes the first in tree order wins.
const View* viewOf(const QList<View>& views, const QSize& size) {
    for (const View& v : views)
        if (v.content.size() == size) return &v;
    return nullptr;
}

bool runPumping(const QString& program, const QStringList& args, int ms) {
    QProcess tool;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    // QProcess does not emit finished for a program that fails to start.
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(ms);
    tool.start(program, args);
    loop.exec();
    // Still running here means that the time ran out; the tool is killed and waited for before its
    // QProcess is destroyed.
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void playAlongside(const std::function<void()>& player) {
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        player();
        // Set before the quit is posted: in the other order the loop could wake, find it false and
        // run again with no further quit to end it.
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A modal box's nested loop may still be running when the player ends: this loop ends with
    // the first turn back to it.
    while (!finished) loop.exec();
    // The loop above may end as soon as the flag is set, while the thread is still posting to
    // `loop`; joining keeps `loop` alive until that is done.
    thread.join();
}

// For the player thread only: called on the GUI thread it would deadlock waiting for itself. It
// also needs an event loop running there, as playAlongside provides.
void onGui(const std::function<void()>& f) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), f, Qt::BlockingQueuedConnection);
}

}  // namespace mirelo::wayland_test
