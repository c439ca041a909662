// The keys of the game window: Qt's key events turned into the game's key codes.
#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <span>

namespace mirelo::windows {

// A key code the game does nothing with.
inline constexpr int16_t kNoGameKey = 0;

// X key symbols of the keys the game acts on, as xkbcommon and X11 name them (the native virtual
// key that Qt's xcb and Wayland platforms report).
namespace keysym {
inline constexpr quint32 kLeft = 0xff51, kRight = 0xff53, kDown = 0xff54;
inline constexpr quint32 kPadLeft = 0xff96, kPadBegin = 0xff9d, kPadRight = 0xff98;
inline constexpr quint32 kPad4 = 0xffb4, kPad5 = 0xffb5, kPad6 = 0xffb6;
}  // namespace keysym

struct KeyRule {
    quint32 keysym;  // what the platform reports about the key
    Qt::Key key;     // Qt's key for it, for events that carry no key symbol
    bool keypad;     // ... together with Qt::KeypadModifier
    int16_t code;
};
// Every key the game acts on, arrows and keypad, NumLock on and off.
std::span<const KeyRule> keyRules();

// The game's code for a key. Where the platform reports the key's symbol (X11 and Wayland do),
// the symbol alone decides: Qt's Wayland platform leaves Qt::KeypadModifier out, so keypad 4 and
// the digit 4 come as the same Qt key. Events with no symbol (made by the program or a test) go
// by Qt's key and the keypad flag. Other modifiers are not looked at.
int16_t gameKeyCode(int key, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey);
int16_t gameKeyCode(const QKeyEvent& event);

}  // namespace mirelo::windows
