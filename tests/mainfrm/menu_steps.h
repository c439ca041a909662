// Real keys and clicks on an X server through xdotool: running it while the window's events are
// handled, and the menu walks a test scripts with the words each step becomes on the game window,
// shared by the real-key and recorded-menu tests.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/mainfrm/support.h"
#include "windows/mainfrm.h"

namespace mirelo::test {

// Runs xdotool, handling the window's events while it runs and for `settleMs` after.
inline bool xdotool(const QStringList& args, int settleMs) {
    constexpr int kToolTimeoutMs = 10000;
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForStarted(kToolTimeoutMs)) return false;
    pumpUntil([&tool] { return tool.state() == QProcess::NotRunning; }, kToolTimeoutMs);
    pumpFor(settleMs);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The menu that is open now, if any.
inline QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// xdotool's move to a point of a widget, as the X server counts it.
inline QStringList xdotoolAt(const QWidget* widget, QPoint point) {
    const QPoint p = widget->mapToGlobal(point);
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

// The top-level menu of the bar whose title starts with `text`.
inline QAction* menuTitle(windows::MainFrm& frm, const char* text) {
    for (QAction* a : frm.menuBar()->actions())
        if (a->text().startsWith(QString::fromUtf8(text))) return a;
    return nullptr;
}

enum class Step { Keys, Raw, ClickTitle, ClickItem, ClickBoard };
struct MenuStep {
    Step step;
    const char* what;  // keys, raw xdotool words, a title or an item's text to click
};

// The xdotool words of one step, or an empty list when what it clicks is not there.
inline QStringList xdotoolWords(windows::MainFrm& frm, const MenuStep& s) {
    QStringList args;
    switch (s.step) {
        case Step::Keys:
            args << QStringLiteral("key") << QString::fromUtf8(s.what).split(QLatin1Char(' '));
            return args;
        case Step::Raw:
            return QString::fromUtf8(s.what).split(QLatin1Char(' '));
        case Step::ClickTitle: {
            QAction* t = menuTitle(frm, s.what);
            if (!t) return {};
            args << xdotoolAt(frm.menuBar(), frm.menuBar()->actionGeometry(t).center());
            break;
        }
        case Step::ClickItem: {
            QMenu* menu = openMenu();
            if (!menu) return {};
            QAction* item = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == QString::fromUtf8(s.what)) item = a;
            if (!item) return {};
            args << xdotoolAt(menu, menu->actionGeometry(item).center());
            break;
        }
        case Step::ClickBoard:
            // The side panel, clear of every menu's popup.
            args << xdotoolAt(&frm, QPoint(frm.width() - 40, frm.height() - 60));
            break;
    }
    return args << QStringLiteral("click") << QStringLiteral("1");
}

}  // namespace mirelo::test
