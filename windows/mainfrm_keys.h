// The keys of the game window: Qt's key events turned into the game's key codes.
#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/settings.h"

namespace mirelo::windows {

// A key code the game does nothing with.
inline constexpr int16_t kNoGameKey = 0;

// X key symbols of the keys the game acts on, as xkbcommon and X11 name them (the native virtual
// key that Qt's xcb and Wayland platforms report).
namespace keysym {
inline constexpr quint32 kLeft = 0xff51, kRight = 0xff53, kDown = 0xff54;
inline constexpr quint32 kPadLeft = 0xff96, kPadBegin = 0xff9d, kPadRight = 0xff98;
inline constexpr quint32 kPad4 = 0xffb4, kPad5 = 0xffb5, kPad6 = 0xffb6;
inline constexpr quint32 kF1 = 0xffbe, kF5 = 0xffc2, kEscape = 0xff1b;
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

// A key as the player's bindings see it: its physical key (the platform's key code; 0 for
// events the program made) and Qt's key, with what the game's own keys would make of it.
struct PressedKey {
    quint32 scanCode = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    quint32 keysym = 0;
    static PressedKey of(const QKeyEvent& event);
};

// What a key press does in the game window under the player's keys: a game key code for the
// game's key handler (left 37, right 39, swap 40, or the keypad's when it is the game's own),
// or the pause item. An action the player has bound elsewhere no longer answers to the game's
// own keys for it; those keys then do nothing, as any other key.
struct KeyMeaning {
    int16_t code = kNoGameKey;
    bool pause = false;
};
KeyMeaning keyMeaning(const PressedKey& key, const platform::Options& options);

// The action a key has among the game's own keys (arrows and keypad with NumLock on or off, F5).
std::optional<platform::KeyAction> defaultAction(const PressedKey& key);
// Whether `key` is the one `binding` names (the physical key where both know it).
bool bindingMatches(const platform::KeyBinding& binding, const PressedKey& key);
// A binding for the key pressed, its label what the key shows.
platform::KeyBinding bindingFor(const PressedKey& key, const QString& text);

// Why `key` cannot go to `action`: the action (or the menu's help contents, F1) that holds it
// already. Nothing when it is free.
enum class KeyHolder { None, Left, Right, Swap, Pause, Help };
KeyHolder keyHolder(const PressedKey& key, platform::KeyAction action, const platform::Options& options);

}  // namespace mirelo::windows
