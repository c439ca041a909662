// What the benches of the Qt parts share: a main that runs Google Benchmark in a Qt application
// with a private runtime folder, then prints the bench's own figure, and the timing of rounds.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace mirelo::bench {

// The milliseconds `work` takes, by the monotonic clock.
template <typename Work>
double msOf(Work&& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// The median of the rounds' figures.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the benchmarks named on the command line, then `printFigure`, on the offscreen platform
// unless another is asked for.
inline int runQtBenchmarks(int argc, char** argv, void (*printFigure)()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of its own: a game running for the same user holds the lock in the usual
    // one, and the second-copy box would wait for an answer nobody can give here.
    static char runtime[] = "/tmp/mirelo-bench-XXXXXX";
    if (!mkdtemp(runtime)) return 2;
    qputenv("XDG_RUNTIME_DIR", runtime);
    // Registered before the lock is taken, so it runs after the lock has let go at exit.
    std::atexit([] { QDir(QString::fromLocal8Bit(runtime)).removeRecursively(); });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigure();
    return 0;
}

}  // namespace mirelo::bench
