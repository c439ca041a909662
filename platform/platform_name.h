// Which of Qt's window platforms the application runs on, where the program must tell.
#pragma once

#include <QGuiApplication>
#include <QLatin1String>

namespace mirelo::platform {

// Qt's Wayland platform, whichever of its variants ("wayland", "wayland-egl") was chosen. Call
// once the application exists.
inline bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace mirelo::platform
