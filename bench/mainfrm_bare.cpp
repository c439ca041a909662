// The yardstick of the game window's start: a bare Qt window (a QLabel of the game window's
// client size, or of the size given as WIDTHxHEIGHT) in a program that links nothing but Qt
// Widgets. It prints what bench/mainfrm_probe prints.
#include <QApplication>
#include <QLabel>
#include <cstdio>

#include "bench/probe_support.h"

int main(int argc, char** argv) {
    // Static, so that it goes after everything the program keeps there (its lock file).
    static probe::PrivateRuntime runtime;
    QApplication app(argc, argv);
    probe::FirstPaint watch;
    QLabel label(QStringLiteral("Mirelo"));
    int width = 518;
    int height = 440;
    if (argc > 1) std::sscanf(argv[1], "%dx%d", &width, &height);
    label.resize(width, height);
    label.installEventFilter(&watch);
    label.show();
    return app.exec();
}
