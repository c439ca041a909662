// What the start probes print, shared by the game window's probe and the bare Qt window: CPU
// time once the watched widget has first painted, and resident memory once it has settled.
#pragma once

#include <sys/resource.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <utility>

namespace probe {

// A runtime folder of the probe's own, made before the application: a copy of the game already
// running for the same user then changes nothing the probe sees (its second-copy box included).
class PrivateRuntime {
public:
    PrivateRuntime() {
        if (dir_.isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }

private:
    QTemporaryDir dir_;
};

inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double cpuMilliseconds() { return cpuSeconds() * 1e3; }

inline long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Calls `then` once the watched widget has painted for the first time, from the event loop,
// after the paint has gone out to the server.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> then) : then_(std::move(then)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && then_) QTimer::singleShot(0, std::exchange(then_, {}));
        return false;
    }

private:
    std::function<void()> then_;
};

// How long after the first paint the resident memory is read: the window has settled.
constexpr int kSettleMs = 3000;

// Prints one line when the watched widget has painted for the first time, and the resident
// memory once it has settled, then ends the program.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // After the paint has reached the server.
            QTimer::singleShot(0, [] {
                std::printf("painted cpu_ms %.1f\n", cpuMilliseconds());
                std::fflush(stdout);
            });
            QTimer::singleShot(kSettleMs, [] {
                std::printf("rss_kb %ld\n", residentKb());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace probe
