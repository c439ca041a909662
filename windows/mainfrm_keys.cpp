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

PressedKey PressedKey::of(const QKeyEvent& event) {
    return {event.nativeScanCode(), event.key(), event.modifiers(), event.nativeVirtualKey()};
}

namespace {

using platform::KeyAction;

std::optional<KeyAction> actionOfCode(int16_t code) {
    switch (code) {
        case kKeyLeft:
        case kKeyPad4:
            return KeyAction::Left;
        case kKeyRight:
        case kKeyPad6:
            return KeyAction::Right;
        case kKeyDown:
        case kKeyPad5:
            return KeyAction::Swap;
        default:
            return std::nullopt;
    }
}

// The code a bound key hands the game: the arrow key's.
constexpr int16_t kBoundCodes[] = {kKeyLeft, kKeyRight, kKeyDown};

bool isHelpKey(const PressedKey& key) {
    return key.keysym != 0 ? key.keysym == keysym::kF1 : key.key == Qt::Key_F1;
}

}  // namespace

std::optional<KeyAction> defaultAction(const PressedKey& key) {
    if (key.keysym != 0 ? key.keysym == keysym::kF5 : key.key == Qt::Key_F5)
        return KeyAction::Pause;
    return actionOfCode(gameKeyCode(key.key, key.modifiers, key.keysym));
}

bool bindingMatches(const platform::KeyBinding& binding, const PressedKey& key) {
    if (binding.isDefault()) return false;
    if (binding.scanCode != 0 && key.scanCode != 0) return binding.scanCode == key.scanCode;
    return binding.key != 0 && binding.key == key.key;
}

platform::KeyBinding bindingFor(const PressedKey& key, const QString& text) {
    return {key.scanCode, key.key, text};
}

KeyMeaning keyMeaning(const PressedKey& key, const platform::Options& options) {
    for (int a = 0; a < platform::kKeyActionCount; ++a) {
        if (!bindingMatches(options.keys[static_cast<size_t>(a)], key)) continue;
        if (static_cast<KeyAction>(a) == KeyAction::Pause) return {kNoGameKey, true};
        return {kBoundCodes[a], false};
    }
    const int16_t code = gameKeyCode(key.key, key.modifiers, key.keysym);
    const std::optional<KeyAction> own = actionOfCode(code);
    if (own && !options.binding(*own).isDefault()) return {};
    return {code, false};
}

KeyHolder keyHolder(const PressedKey& key, KeyAction action, const platform::Options& options) {
    if (isHelpKey(key)) return KeyHolder::Help;
    const std::optional<KeyAction> own = defaultAction(key);
    for (int a = 0; a < platform::kKeyActionCount; ++a) {
        const auto other = static_cast<KeyAction>(a);
        if (other == action) continue;
        const platform::KeyBinding& b = options.keys[static_cast<size_t>(a)];
        const bool holds = b.isDefault() ? own == other : bindingMatches(b, key);
        if (holds) return static_cast<KeyHolder>(a + 1);
    }
    return KeyHolder::None;
}

}  // namespace mirelo::windows
