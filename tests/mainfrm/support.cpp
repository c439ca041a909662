// Shared pieces of the game window's tests: a recording shell, a message box answerer, set-ups.
#include "support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>

namespace mirelo::test {

using namespace core;

void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

bool pumpUntil(const std::function<bool()>& done, int ms) {
    // The deadline is an event of its own: each round sleeps until something happens.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    // The condition is tested before the first round, so one that already holds returns without
    // handling any event.
    while (!done() && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked once more, so a condition met in the same round as the deadline still counts as
    // success.
    return done();
}

bool tickThrough(windows::MainFrm& frm, int ms) {
    const QPointer<windows::MainFrm> window(&frm);
    const Game& game = frm.recordedGame();
    frm.timerTick();
    // A tick can close the window, so its deletion counts as the end too.
    return pumpUntil([&] { return !window || !game.inTick(); }, ms);
}

Rig::Rig() : frm(new windows::MainFrm(game, services)) {
    frm->setWaitMilliseconds(20);
    if (!frm->load()) throw std::runtime_error("load failed");
}

Rig::~Rig() {
    // The window may be gone already: an unload deletes it.
    if (frm && !frm->unloaded()) delete frm.data();
    // Carries out a pending deletion while the game and services the window was built on still
    // exist.
    settle();
}

void Rig::start() {
    game.setTimerEnabled(true);
    // Enabling the flag has just started the window's timer; stopped after that, it leaves ticks
    // to tick() alone.
    frm->gameTimer().stop();
}

void Rig::tick() {
    if (!tickThrough(*frm)) throw std::runtime_error("the tick did not end");
}

void Rig::emptyBoard() { game.clearBoard(); }

void Rig::pressKey(int key, Qt::KeyboardModifiers mods, bool autoRepeat) {
    QKeyEvent e(QEvent::KeyPress, key, mods, QString(), autoRepeat);
    QApplication::sendEvent(frm, &e);
}

void Rig::releaseKey(int key, Qt::KeyboardModifiers mods, bool autoRepeat) {
    QKeyEvent e(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
    QApplication::sendEvent(frm, &e);
}

void Rig::trigger(windows::MenuGroup group, int index) { frm->menuItem(group, index)->trigger(); }

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // processEvents() alone can leave deferred deletions waiting, and handling events may have
    // queued new ones, hence the second pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto lin = [](int v) {
            const double s = v / 255.0;
            // Dark channels take the straight part of the curve: 10 gives 0.039 and is divided, 11
            // gives 0.043 and takes the power.
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so argument order is irrelevant; black on white gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage drawnAt(const windows::MainFrmRenderer& renderer, const core::Screen& screen, int scale) {
    QImage img(518 * scale, 440 * scale, QImage::Format_RGB32);
    // Set before the painter starts, so at scale 2 the 1036 x 880 pixels are still addressed as
    // 518 x 440.
    img.setDevicePixelRatio(scale);
    QPainter p(&img);
    renderer.paint(p, screen, QRegion(0, 0, 518, 440));
    return img;
}

}  // namespace mirelo::test
