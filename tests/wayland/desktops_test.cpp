// GNOME's and KDE's compositors in the rig (mutter headless, kwin's virtual backend), natively and
// through XWayland, and sway natively: the first start's box opens over the title window, transient for it and with
// the keyboard, Enter answers it, the keyboard is back in the title window, every window carries
// the application's id, and closing the title window ends the game with status 0.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "mirelo_version.h"
#include "tests/wayland/compositor.h"

namespace mirelo::wayland_test {
namespace {

constexpr int kWaitMs = 20000;
constexpr char kTitleCaption[] = "Mirelo Ver";
constexpr char kBoxCaption[] = "Mirelo";

// A toplevel window of the game as its side of the Wayland protocol shows it (WAYLAND_DEBUG):
// what it asked of the compositor and what the compositor told it.
struct Toplevel {
    QString id, surface, title, appId, parent;
    bool gone = false;
    int parentIndex = -1;  // the parent's place in ProtocolTrace::all()
};

class ProtocolTrace {
public:
    // Reads what the program has written so far.
    void read(const QByteArray& text) {
        pending_ += text;
        qsizetype end;
        qsizetype from = 0;
        while ((end = pending_.indexOf('\n', from)) >= 0) {
            const QByteArray l = pending_.mid(from, end - from);
            // What is not the protocol (a test's own report) is kept.
            if (!isProtocol(l)) output_ += l + '\n';
            line(QString::fromUtf8(l));
            from = end + 1;
        }
        pending_.remove(0, from);
    }
    // "[   1234.567]  -> wl_surface@3.commit()", not gtest's "[  PASSED  ]".
    static bool isProtocol(const QByteArray& l) {
        qsizetype i = 1;
        while (l.startsWith('[') && i < l.size() && l[i] == ' ') ++i;
        return l.startsWith('[') && i < l.size() && l[i] >= '0' && l[i] <= '9';
    }
    // The lines that are not the protocol's.
    const QByteArray& output() const { return output_; }
    const Toplevel* named(const QString& prefix, bool exact) const {
        for (const Toplevel& t : toplevels_)
            if (!t.gone && (exact ? t.title == prefix : t.title.startsWith(prefix))) return &t;
        return nullptr;
    }
    // Every toplevel the program made, in turn (an object's id is used again once it has gone).
    const QList<Toplevel>& all() const { return toplevels_; }
    // The toplevels that got the keyboard, in turn (their places in all(); -1: another surface).
    const QList<int>& keyboardHistory() const { return keyboardHistory_; }
    QString keyboardSurface() const { return keyboard_; }
    int keysReceived() const { return keysReceived_; }
    bool decorationOffered() const { return decorations_; }
    QStringList appIds() const {
        QStringList ids;
        for (const Toplevel& t : toplevels_) ids << t.appId;
        return ids;
    }

private:
    void line(const QString& l) {
        static const QRegularExpression xdgSurface(
            QStringLiteral(R"re(-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))re"));
        static const QRegularExpression toplevel(
            QStringLiteral(R"re(-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\))re"));
        static const QRegularExpression request(
            QStringLiteral(R"re(-> xdg_toplevel@(\d+)\.(set_title|set_app_id|set_parent|destroy)\((.*)\))re"));
        static const QRegularExpression enter(
            QStringLiteral(R"re(wl_keyboard@\d+\.enter\(\d+, wl_surface@(\d+),)re"));
        static const QRegularExpression leave(QStringLiteral(R"re(wl_keyboard@\d+\.leave\()re"));
        QRegularExpressionMatch m;
        if ((m = xdgSurface.match(l)).hasMatch()) {
            surfaces_[m.captured(1)] = m.captured(2);
        } else if ((m = toplevel.match(l)).hasMatch()) {
            current_[m.captured(2)] = static_cast<int>(toplevels_.size());
            toplevels_.append(Toplevel{m.captured(2), surfaces_.value(m.captured(1)), {}, {}, {}, false});
        } else if ((m = request.match(l)).hasMatch()) {
            if (!current_.contains(m.captured(1))) return;
            Toplevel& t = toplevels_[current_.value(m.captured(1))];
            QString arg = m.captured(3);
            if (arg.startsWith(QLatin1Char('"'))) arg = arg.mid(1, arg.size() - 2);
            const QString what = m.captured(2);
            if (what == QLatin1String("set_title")) {
                t.title = arg;
            } else if (what == QLatin1String("set_app_id")) {
                t.appId = arg;
            } else if (what == QLatin1String("set_parent")) {
                t.parent = arg.section(QLatin1Char('@'), 1);
                t.parentIndex = current_.value(t.parent, -1);
            } else {
                t.gone = true;
                current_.remove(m.captured(1));
            }
        } else if ((m = enter.match(l)).hasMatch()) {
            keyboard_ = m.captured(1);
            int entered = -1;
            for (const int i : current_)
                if (toplevels_[i].surface == keyboard_) entered = i;
            keyboardHistory_.append(entered);
        } else if (l.contains(QLatin1String("wl_keyboard@")) && l.contains(QLatin1String(".key("))) {
            ++keysReceived_;
        } else if (leave.match(l).hasMatch()) {
            keyboard_.clear();
        } else if (l.contains(QLatin1String("\"zxdg_decoration_manager_v1\""))) {
            decorations_ = true;
        }
    }

    QByteArray pending_, output_;
    QHash<QString, QString> surfaces_;  // xdg_surface -> wl_surface
    QList<Toplevel> toplevels_;
    QHash<QString, int> current_;  // xdg_toplevel id -> its place in toplevels_, while it lives
    QList<int> keyboardHistory_;
    QString keyboard_;
    int keysReceived_ = 0;
    bool decorations_ = false;
};

// Handles the program's output as it comes until `done` holds, or ms.
bool waitOn(QProcess& program, const std::function<void()>& read, const std::function<bool()>& done,
            int ms) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&program, &QProcess::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    timeout.start(ms);
    for (;;) {
        read();
        if (done()) return true;
        if (!timeout.isActive() || program.state() == QProcess::NotRunning) return false;
        loop.exec();
    }
}

// The game's windows as the X server has them (XWayland): the window manager's client list in
// stacking order, the active window, and each window's name, class and transient parent.
struct XWindow {
    QString id, name, instance, klass, transientFor;
};

struct XState {
    QList<XWindow> stacking;  // bottom to top
    QString active;
    const XWindow* named(const QString& prefix, bool exact) const {
        for (const XWindow& w : stacking)
            if (exact ? w.name == prefix : w.name.startsWith(prefix)) return &w;
        return nullptr;
    }
    int place(const XWindow* w) const {
        for (int i = 0; i < stacking.size(); ++i)
            if (w && stacking[i].id == w->id) return i;
        return -1;
    }
};

QString xprop(const Compositor& rig, const QStringList& args) {
    QByteArray out;
    rig.run(QStringLiteral("xprop"), args, &out, true);
    return QString::fromUtf8(out);
}

XState xState(const Compositor& rig) {
    static const QRegularExpression ids(QStringLiteral("0x[0-9a-f]+"));
    XState s;
    const QString root = xprop(rig, {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING"),
                                     QStringLiteral("_NET_ACTIVE_WINDOW")});
    for (const QString& line : root.split(QLatin1Char('\n'))) {
        QStringList found;
        for (auto it = ids.globalMatch(line); it.hasNext();) found << it.next().captured();
        if (line.startsWith(QLatin1String("_NET_ACTIVE_WINDOW")) && !found.isEmpty())
            s.active = QString::number(found[0].toULongLong(nullptr, 16));
        if (!line.startsWith(QLatin1String("_NET_CLIENT_LIST_STACKING"))) continue;
        for (const QString& id : found) {
            XWindow w;
            w.id = QString::number(id.toULongLong(nullptr, 16));
            const QString props = xprop(rig, {QStringLiteral("-id"), id, QStringLiteral("WM_NAME"),
                                              QStringLiteral("WM_CLASS"),
                                              QStringLiteral("WM_TRANSIENT_FOR")});
            static const QRegularExpression name(QStringLiteral(R"re(WM_NAME\([^)]*\) = "(.*)")re"));
            static const QRegularExpression klass(QStringLiteral(R"re(WM_CLASS\([^)]*\) = "(.*)", "(.*)")re"));
            static const QRegularExpression transient(QStringLiteral(R"re(WM_TRANSIENT_FOR\([^)]*\): window id # (0x[0-9a-f]+))re"));
            QRegularExpressionMatch m;
            if ((m = name.match(props)).hasMatch()) w.name = m.captured(1);
            if ((m = klass.match(props)).hasMatch()) {
                w.instance = m.captured(1);
                w.klass = m.captured(2);
            }
            if ((m = transient.match(props)).hasMatch())
                w.transientFor = QString::number(m.captured(1).toULongLong(nullptr, 16));
            s.stacking << w;
        }
    }
    return s;
}

// Waits for a change of the root window's client list or active window (xprop -spy) until
// `done` holds.
bool waitForX(const Compositor& rig, const std::function<bool(const XState&)>& done, XState* last) {
    QProcess spy;
    rig.start(spy, QStringLiteral("xprop"),
              {QStringLiteral("-root"), QStringLiteral("-spy"), QStringLiteral("_NET_CLIENT_LIST_STACKING"),
               QStringLiteral("_NET_ACTIVE_WINDOW")},
              rig.clientEnvironment(true));
    spy.setProcessChannelMode(QProcess::MergedChannels);
    if (!spy.waitForStarted(kWaitMs)) return false;
    QByteArray said;
    const bool met = waitOn(
        spy, [&] { said = spy.readAll().right(300); }, [&] { return done(*last = xState(rig)); }, kWaitMs);
    if (!met) std::fprintf(stderr, "xprop: %s\n", said.constData());
    spy.kill();
    spy.waitForFinished();
    return met;
}

std::string describe(const XState& s) {
    std::string text = "active " + s.active.toStdString();
    for (const XWindow& w : s.stacking)
        text += "\n  " + w.id.toStdString() + " \"" + w.name.toStdString() + "\" " +
                w.instance.toStdString() + "/" + w.klass.toStdString() + " for " +
                w.transientFor.toStdString();
    return text;
}

#define RIG_OR_SKIP_IN(rig) \
    if (!(rig).running()) GTEST_SKIP() << (rig).problem().toStdString()

void firstStart(Shell shell, bool x11) {
    Compositor rig({1, x11, shell});
    RIG_OR_SKIP_IN(rig);
    QProcessEnvironment env = rig.clientEnvironment(x11);
    if (!x11) env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("1"));
    if (x11 && shell == Shell::Mutter) {
        // As a GNOME session starts it: the game chooses XWayland itself there.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    }
    const QString lock = env.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/mirelo.lock");
    QProcess game;
    game.setProcessChannelMode(QProcess::MergedChannels);
    // The work folder holds no ranking: the missing file's message opens as the game starts.
    rig.start(game, QStringLiteral(MIRELO_GAME_EXE), {}, env);
    ASSERT_TRUE(game.waitForStarted());

    if (x11) {
        XState s;
        const bool boxUp = waitForX(
            rig,
            [&](const XState& now) {
                const XWindow* box = now.named(QLatin1String(kBoxCaption), true);
                return box && now.named(QLatin1String(kTitleCaption), false) && now.active == box->id;
            },
            &s);
        ASSERT_TRUE(boxUp) << "no box with the keyboard: " << describe(s);
        const XWindow* title = s.named(QLatin1String(kTitleCaption), false);
        const XWindow* box = s.named(QLatin1String(kBoxCaption), true);
        EXPECT_EQ(box->transientFor, title->id) << describe(s);
        EXPECT_GT(s.place(box), s.place(title)) << "the box is under its parent: " << describe(s);
        for (const XWindow* w : {title, box}) {
            EXPECT_EQ(w->klass.toStdString(), "Mirelo");
            EXPECT_EQ(w->instance.toStdString(), "mirelo");
        }
        const QString titleId = title->id;
        ASSERT_TRUE(rig.keys({QStringLiteral("Return")}));
        EXPECT_TRUE(waitForX(
            rig,
            [&](const XState& now) { return !now.named(QLatin1String(kBoxCaption), true) && now.active == titleId; },
            &s))
            << "Enter did not answer the box, or the title window did not get the keyboard back: "
            << describe(s);
    } else {
        ProtocolTrace trace;
        auto read = [&] { trace.read(game.readAll()); };
        const bool boxUp = waitOn(
            game, read,
            [&] {
                const Toplevel* box = trace.named(QLatin1String(kBoxCaption), true);
                return box && trace.named(QLatin1String(kTitleCaption), false) &&
                       trace.keyboardSurface() == box->surface;
            },
            kWaitMs);
        const Toplevel* title = trace.named(QLatin1String(kTitleCaption), false);
        const Toplevel* box = trace.named(QLatin1String(kBoxCaption), true);
        ASSERT_TRUE(boxUp) << "no box with the keyboard (keyboard on wl_surface@"
                           << trace.keyboardSurface().toStdString() << ")";
        EXPECT_EQ(box->parent, title->id) << "the box has no parent";
        for (const QString& id : trace.appIds()) EXPECT_EQ(id.toStdString(), MIRELO_APP_ID);
        // What a player of this desktop gets for title bars: the compositor's, or Qt's own.
        std::printf("%s offers server-side decorations: %s\n",
                    shell == Shell::Mutter ? "mutter" : shell == Shell::Kwin ? "kwin" : "sway",
                    trace.decorationOffered() ? "yes" : "no");
        {
            const QString titleSurface = title->surface;
            // A key the compositor's new keyboard may lose (mutter's): a Shift, pressed until the
            // game is seen to get one, before the key that counts.
            bool keyboardLive = false;
            for (int attempt = 0; attempt < 3 && !keyboardLive; ++attempt) {
                const int before = trace.keysReceived();
                ASSERT_TRUE(rig.keys({QStringLiteral("Shift_L")}));
                keyboardLive = waitOn(game, read, [&] { return trace.keysReceived() > before; }, 3000);
            }
            EXPECT_TRUE(keyboardLive) << "no key reached the game";
            ASSERT_TRUE(rig.keys({QStringLiteral("Return")}));
            EXPECT_TRUE(waitOn(
                game, read,
                [&] {
                    return !trace.named(QLatin1String(kBoxCaption), true) &&
                           trace.keyboardSurface() == titleSurface;
                },
                kWaitMs))
                << "Enter did not answer the box, or the title window did not get the keyboard back";
        }
    }
    ASSERT_TRUE(rig.closeActiveWindow());
    const bool ended = game.waitForFinished(kWaitMs);
    if (!ended) game.kill();
    game.waitForFinished();
    ASSERT_TRUE(ended) << "the game did not end";
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(lock));
}

TEST(Sway, NativeTheFirstStartsBoxIsAnsweredByEnterAndTheGameEndsCleanly) {
    firstStart(Shell::Sway, false);
}
TEST(Mutter, NativeTheFirstStartsBoxIsAnsweredByEnterAndTheGameEndsCleanly) {
    firstStart(Shell::Mutter, false);
}
TEST(Mutter, XWaylandTheFirstStartsBoxIsAnsweredByEnterAndTheGameEndsCleanly) {
    firstStart(Shell::Mutter, true);
}
TEST(Kwin, NativeTheFirstStartsBoxIsAnsweredByEnterAndTheGameEndsCleanly) {
    firstStart(Shell::Kwin, false);
}
TEST(Kwin, XWaylandTheFirstStartsBoxIsAnsweredByEnterAndTheGameEndsCleanly) {
    firstStart(Shell::Kwin, true);
}

// The rig's client test AnyDesktop.* (a short game by keys to its name entry, the level question
// on the way) run under `shell`, and what the compositor's side shows of it: natively the game's
// own protocol trace, through XWayland the window manager's properties, watched as they change.
void gameByKeys(Shell shell, bool x11) {
    Compositor rig({1, x11, shell});
    RIG_OR_SKIP_IN(rig);
    QProcessEnvironment env = rig.clientEnvironment(x11);
    if (!x11) env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("1"));
    else env.insert(QStringLiteral("MIRELO_RIG_CHECKPOINTS"), QStringLiteral("1"));
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    rig.start(client, QStringLiteral(MIRELO_WAYLAND_CLIENT_PATH),
              {QStringLiteral("--gtest_filter=AnyDesktop.*"), QStringLiteral("--gtest_brief=1")}, env);
    ASSERT_TRUE(client.waitForStarted());
    QByteArray out;
    ProtocolTrace trace;
    constexpr int kGameMs = 120000;
    const QString entryCaption = QStringLiteral("ハイスコアランク");
    if (x11) {
        // At each of the client's checkpoints the X server's side is waited for, then the client
        // goes on. The game window and the question are both captioned "Mirelo": the question is
        // the one transient for another.
        const auto game = [](const XState& st) -> const XWindow* {
            for (const XWindow& w : st.stacking)
                if (w.name == QLatin1String(kBoxCaption) && w.transientFor.isEmpty()) return &w;
            return nullptr;
        };
        const auto question = [](const XState& st) -> const XWindow* {
            for (const XWindow& w : st.stacking)
                if (w.name == QLatin1String(kBoxCaption) && !w.transientFor.isEmpty()) return &w;
            return nullptr;
        };
        const QHash<QString, std::function<bool(const XState&)>> expected{
            {QStringLiteral("question"),
             [&](const XState& st) {
                 const XWindow *g = game(st), *q = question(st);
                 return g && q && q->transientFor == g->id && st.active == q->id &&
                        st.place(q) > st.place(g);
             }},
            {QStringLiteral("answered"),
             [&](const XState& st) { return game(st) && !question(st) && st.active == game(st)->id; }},
            {QStringLiteral("entry"),
             [&](const XState& st) {
                 const XWindow* e = st.named(entryCaption, true);
                 return e && st.active == e->id;
             }},
        };
        qsizetype scanned = 0;
        QStringList seen;
        for (;;) {
            QString name;
            const bool more = waitOn(
                client, [&] { out += client.readAll(); },
                [&] {
                    const qsizetype at = out.indexOf("checkpoint ", scanned);
                    const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
                    if (end < 0) return false;
                    name = QString::fromUtf8(out.mid(at + 11, end - at - 11));
                    scanned = end;
                    return true;
                },
                kGameMs);
            if (!more) break;
            seen << name;
            XState st;
            if (expected.contains(name)) {
                EXPECT_TRUE(waitForX(rig, expected.value(name), &st))
                    << "at " << name.toStdString() << ": " << describe(st);
            }
            client.write("go\n");
        }
        EXPECT_EQ(seen.join(QLatin1Char(' ')).toStdString(), "question answered entry");
    } else {
        waitOn(client, [&] { trace.read(client.readAll()); }, [] { return false; }, kGameMs);
    }
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished();
    }
    if (x11) out += client.readAll();
    else trace.read(client.readAll());
    if (!x11) out = trace.output();
    // Named, so that a failure's message does not hold the skip marker ctest looks for.
    const bool passed = client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 &&
                        out.contains("[  PASSED  ]") && !out.contains("[  SKIPPED ]");
    ASSERT_TRUE(passed) << "the client ended with status " << client.exitCode()
        << (client.exitStatus() == QProcess::NormalExit ? "" : " (crashed)") << ":\n"
        << out.toStdString();
    if (x11) return;

    const QList<Toplevel>& all = trace.all();
    int game = -1, box = -1, entry = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].title == QLatin1String(kBoxCaption) && all[i].parentIndex < 0 && game < 0) game = i;
        if (all[i].title == QLatin1String(kBoxCaption) && all[i].parentIndex >= 0 && box < 0) box = i;
        if (all[i].title == entryCaption) entry = i;
    }
    ASSERT_GE(game, 0) << "no game window";
    ASSERT_GE(box, 0) << "no level question with a parent";
    ASSERT_GE(entry, 0) << "no name entry";
    EXPECT_EQ(all[box].parentIndex, game) << "the level question's parent is not the game window";
    // The keyboard: the game window, the question, the game window again, later the entry.
    const QList<int>& keyboard = trace.keyboardHistory();
    std::string history;
    for (const int i : keyboard) history += " " + (i < 0 ? std::string("-") : all[i].title.toStdString());
    const qsizetype onGame = keyboard.indexOf(game);
    const qsizetype onBox = keyboard.indexOf(box, std::max<qsizetype>(onGame, 0));
    const qsizetype backOnGame = keyboard.indexOf(game, std::max<qsizetype>(onBox, 0));
    const qsizetype onEntry = keyboard.indexOf(entry, std::max<qsizetype>(backOnGame, 0));
    EXPECT_GE(onGame, 0) << history;
    EXPECT_GT(onBox, onGame) << "the level question did not get the keyboard:" << history;
    EXPECT_GT(backOnGame, onBox) << "the game window did not get the keyboard back:" << history;
    EXPECT_GT(onEntry, backOnGame) << "the name entry did not get the keyboard:" << history;
}

// A game by keys, and once more from a fresh compositor when the first one failed: on a busy
// machine with two cores, mutter loses a key to a menu now and then (a key meant for the level
// menu reaches the menu under it, or the game window gets the keyboard late), in about 1 game of
// 20. The first game's failures are printed; a fault of the game fails the second game too.
void gameByKeysTwice(Shell shell, bool x11) {
    ::testing::TestPartResultArray first;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &first);
        gameByKeys(shell, x11);
    }
    bool failed = false;
    for (int i = 0; i < first.size(); ++i) {
        const ::testing::TestPartResult& r = first.GetTestPartResult(i);
        if (r.skipped()) GTEST_SKIP() << r.message();
        if (r.failed()) {
            failed = true;
            std::printf("first game, not counted: %s:%d: %s\n", r.file_name() ? r.file_name() : "",
                        r.line_number(), r.message());
        }
    }
    if (failed) gameByKeys(shell, x11);
}

TEST(Mutter, NativeAGameByKeysToItsNameEntryAndTheLevelQuestionOverTheGameWindow) {
    gameByKeysTwice(Shell::Mutter, false);
}
TEST(Mutter, XWaylandAGameByKeysToItsNameEntryAndTheLevelQuestionOverTheGameWindow) {
    gameByKeysTwice(Shell::Mutter, true);
}
TEST(Kwin, NativeAGameByKeysToItsNameEntryAndTheLevelQuestionOverTheGameWindow) {
    // The level question opened from the menu by keys once crashed the game here (Qt's Wayland
    // platform asking for the keyboard through a menu that had just closed): see
    // platform::activationIsSafe.
    gameByKeys(Shell::Kwin, false);
}
TEST(Kwin, XWaylandAGameByKeysToItsNameEntryAndTheLevelQuestionOverTheGameWindow) {
    gameByKeys(Shell::Kwin, true);
}

}  // namespace
}  // namespace mirelo::wayland_test
