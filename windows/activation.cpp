// Which requests for the keyboard the program's windows make of the desktop.
#include "windows/activation.h"
#include "platform/platform_name.h"

#include <QGuiApplication>

namespace mirelo::windows {

void activateOnlyWhenAsked() {
    if (!platform::onWayland()) return;
    // Qt 6.4's Wayland platform asks the compositor to activate the window with the keyboard
    // each time the application's focus object changes (one connection, made with the
    // application as its receiver, the only one of that signal). Each request carries an
    // xdg-activation token asked for while that window had the keyboard, and the compositor
    // grants it whenever it arrives: as a game ends, sway hands the keyboard to the title window
    // when the game window goes, Qt asks to activate the title window twice as its focus object
    // changes, the name entry maps and gets the keyboard, and then the two grants take it back
    // to the title window, which the entry blocks. The program's own requests (activateWindow)
    // go on as before.
    QObject::disconnect(qApp, &QGuiApplication::focusObjectChanged, qApp, nullptr);
}

}  // namespace mirelo::windows
