// What a test program inside the rig's compositor uses: key presses (the rig's keyboard helper on
// mutter and kwin, wtype on sway, xdotool under sway's XWayland), sway's window tree,
// screenshots, and a player thread that waits for the desktop while the program's event loop runs.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

class QWidget;

namespace mirelo::wayland_test {

// One window of this process as the compositor has it.
struct View {
    qint64 id = 0;
    QRect content;      // the client area, in the output's logical pixels
    bool focused = false;
    int stacking = -1;  // its place among the floating windows, the top one last (-1: tiled)
    QString appId;      // Wayland's app id, or the X class under XWayland
    QString title;
};

class Desktop {
public:
    Desktop();
    ~Desktop();
    bool x11() const { return x11_; }
    // sway, whose window tree, focus command and screenshots the rest of this class uses; mutter
    // and kwin offer keys only.
    bool sway() const { return sway_; }
    // The output's scale.
    int scale() const;
    // Presses keys in turn, each "Name" or "alt+name" (xkb key names; "#83" is an X key code).
    // Blocks; callers on the GUI thread pump events while it runs (pumpKeys). The rig's keyboard
    // helper (on mutter and kwin) is used from the GUI thread only.
    bool keys(const QStringList& keys) const;
    // Types text.
    bool type(const QString& text) const;
    // Holds a key down for ms, then lets it go.
    bool hold(const QString& key, int ms) const;
    // This process's windows.
    QList<View> views() const;
    bool focus(const View& view) const;
    // The output's pixels in `logical` (a window's content), at the output's scale.
    QImage grab(const QRect& logical) const;
    // Waits for the window tree to change until `done` holds of this process's windows, or ms.
    bool waitForViews(const std::function<bool(const QList<View>&)>& done, int ms) const;

private:
    bool helperKeys(const QStringList& keys) const;

    bool x11_ = false;
    bool sway_ = false;
    QStringList helperCommand_;  // the rig's keyboard on mutter and kwin (MIRELO_RIG_KEYBOARD)
    mutable std::unique_ptr<QProcess> helper_;
};

// The view whose content has `widget`'s size (the windows differ in size), or none.
const View* viewOf(const QList<View>& views, const QSize& size);

// The tool run on the GUI thread, with the program's events handled meanwhile.
bool runPumping(const QString& program, const QStringList& args, int ms);

// Runs `player` on a thread of its own while the GUI thread handles events, nested event loops
// (a modal box's) included, until it returns. onGui runs f on the GUI thread and waits for it.
void playAlongside(const std::function<void()>& player);
void onGui(const std::function<void()>& f);

}  // namespace mirelo::wayland_test
