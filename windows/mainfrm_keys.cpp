// The keys of the game window: Qt's key events turned into the game's key codes.
#include "windows/mainfrm_keys.h"

#include "core/game.h"

namespace mirelo::windows {

using namespace core;

namespace {
// With NumLock off the keypad sends its navigation keys; keypad 5 is then "Begin", which Qt
// calls Key_Clear. The symbols tell keypad from main keys with NumLock on or off; the native scan
// code is not used, as it depends on the keymap (a virtual keyboard gives keys any code it likes).
constexpr KeyRule kRules[] = {
    {keysym::kLeft, Qt::Key_Left, false, kKeyLeft},
    {keysym::kRight, Qt::Key_Right, false, kKeyRight},
    {keysym::kDown, Qt::Key_Down, false, kKeyDown},
    {keysym::kPad4, Qt::Key_4, true, kKeyPad4},
    {keysym::kPad5, Qt::Key_5, true, kKeyPad5},
    {keysym::kPad6, Qt::Key_6, true, kKeyPad6},
    {keysym::kPadLeft, Qt::Key_Left, true, kKeyPad4},
    {keysym::kPadBegin, Qt::Key_Clear, true, kKeyPad5},
    {keysym::kPadRight, Qt::Key_Right, true, kKeyPad6},
};
}  // namespace

std::span<const KeyRule> keyRules() { return kRules; }

int16_t gameKeyCode(int key, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey) {
    if (nativeVirtualKey != 0) {
        for (const KeyRule& rule : kRules)
            if (rule.keysym == nativeVirtualKey) return rule.code;
        return kNoGameKey;
    }
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    for (const KeyRule& rule : kRules)
        if (rule.key == key && rule.keypad == keypad) return rule.code;
    return kNoGameKey;
}

int16_t gameKeyCode(const QKeyEvent& event) {
    return gameKeyCode(event.key(), event.modifiers(), event.nativeVirtualKey());
}

}  // namespace mirelo::windows
