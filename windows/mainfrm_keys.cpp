// The keys of the game window: Qt's key events turned into the game's key codes.
#include "windows/mainfrm_keys.h"

#include "core/game.h"

namespace mirelo::windows {

namespace {
// With NumLock off the keypad sends its navigation keys; X11 names keypad 5 then "Clear".
constexpr KeyRule kRules[] = {
    {Qt::Key_Left, false, kKeyLeft},
    {Qt::Key_Right, false, kKeyRight},
    {Qt::Key_Down, false, kKeyDown},
    {Qt::Key_4, true, kKeyPad4},
    {Qt::Key_5, true, kKeyPad5},
    {Qt::Key_6, true, kKeyPad6},
    {Qt::Key_Left, true, kKeyPad4},
    {Qt::Key_Clear, true, kKeyPad5},
    {Qt::Key_Right, true, kKeyPad6},
};
}  // namespace

std::span<const KeyRule> keyRules() { return kRules; }

int16_t gameKeyCode(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    for (const KeyRule& rule : kRules)
        if (rule.key == key && rule.keypad == keypad) return rule.code;
    return kNoGameKey;
}

}  // namespace mirelo::windows
