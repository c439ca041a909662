// The keys of the game window: Qt's key events turned into the game's key codes.
#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <span>

namespace mirelo::windows {

// A key code the game does nothing with.
inline constexpr int16_t kNoGameKey = 0;

struct KeyRule {
    Qt::Key key;
    bool keypad;  // the event carries Qt::KeypadModifier
    int16_t code;
};
// Every key the game acts on, arrows and keypad, NumLock on and off.
std::span<const KeyRule> keyRules();

// The game's code for a key; other modifiers than the keypad's are not looked at.
int16_t gameKeyCode(int key, Qt::KeyboardModifiers modifiers);

}  // namespace mirelo::windows
