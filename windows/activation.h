// Which requests for the keyboard the program's windows make of the desktop.
#pragma once

namespace mirelo::windows {

// On Wayland, a window asks the compositor for the keyboard only where the program asks for it
// (QWidget::activateWindow), not each time the keyboard focus moves inside the program. Call
// once the application exists; calling again does nothing more. Other platforms are left as
// they are.
void activateOnlyWhenAsked();

}  // namespace mirelo::windows
