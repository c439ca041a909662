// The yardstick of the game window's start: a bare Qt window (a QLabel of the game window's
// size) in a program that links nothing but Qt Widgets. It prints what bench/mainfrm_probe prints.
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {

double cpuMilliseconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, [] {
                std::printf("painted cpu_ms %.1f\n", cpuMilliseconds());
                std::fflush(stdout);
            });
            QTimer::singleShot(1000, [] {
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint watch;
    QLabel label(QStringLiteral("Mirelo"));
    label.resize(518, 440);
    label.installEventFilter(&watch);
    label.show();
    return app.exec();
}
