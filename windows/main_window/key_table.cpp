/*
 * Holds the main window's key bindings in one constant table and finds the operation for a pressed
 * key by a linear search. The lookup first reduces the key and its modifiers to the form the rows
 * use, then needs both to be equal.
 */
#include "windows/main_window/key_table.h"

#include <array>

namespace orvalis::main_window {

namespace {

constexpr auto kNone = GdkModifierType(0);
constexpr auto kCtrl = GDK_CONTROL_MASK;
constexpr auto kAlt = GDK_MOD1_MASK;
constexpr auto kShift = GDK_SHIFT_MASK;
// The cast is needed because or-ing two enum values gives an integer in C++.
constexpr auto kCtrlShift = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

using K = KeyOperation;

// Letters must be entered in lower case, or the lookup never finds them. A null text marks a
// further key for an operation whose written key stands above it.
const std::array kKeys{
    KeyBinding{GDK_KEY_l, kCtrl, K::SelectAddress, "Ctrl+L"},
    KeyBinding{GDK_KEY_F6, kNone, K::SelectAddress, "F6"},
    KeyBinding{GDK_KEY_d, kAlt, K::SelectAddress, "Alt+D"},
    KeyBinding{GDK_KEY_Left, kAlt, K::Back, "Alt+Left"},
    KeyBinding{GDK_KEY_Right, kAlt, K::Forward, "Alt+Right"},
    KeyBinding{GDK_KEY_F5, kNone, K::Refresh, "F5"},
    KeyBinding{GDK_KEY_r, kCtrl, K::Refresh, "Ctrl+R"},
    KeyBinding{GDK_KEY_Escape, kNone, K::Escape, "Esc"},
    KeyBinding{GDK_KEY_Home, kAlt, K::Home, "Alt+Home"},
    KeyBinding{GDK_KEY_s, kCtrl, K::SavePage, "Ctrl+S"},
    KeyBinding{GDK_KEY_w, kCtrl, K::Close, "Ctrl+W"},
    KeyBinding{GDK_KEY_q, kCtrl, K::Close, "Ctrl+Q"},
    KeyBinding{GDK_KEY_f, kCtrl, K::Find, "Ctrl+F"},
    KeyBinding{GDK_KEY_F3, kNone, K::FindNext, "F3"},
    KeyBinding{GDK_KEY_F3, kShift, K::FindPrevious, "Shift+F3"},
    KeyBinding{GDK_KEY_plus, kCtrl, K::ZoomIn, "Ctrl+plus"},
    KeyBinding{GDK_KEY_plus, kCtrlShift, K::ZoomIn, nullptr},  // plus is a shifted key on many layouts
    KeyBinding{GDK_KEY_equal, kCtrl, K::ZoomIn, nullptr},
    KeyBinding{GDK_KEY_KP_Add, kCtrl, K::ZoomIn, nullptr},
    KeyBinding{GDK_KEY_minus, kCtrl, K::ZoomOut, "Ctrl+minus"},
    KeyBinding{GDK_KEY_KP_Subtract, kCtrl, K::ZoomOut, nullptr},
    KeyBinding{GDK_KEY_0, kCtrl, K::ZoomReset, "Ctrl+0"},
    KeyBinding{GDK_KEY_KP_0, kCtrl, K::ZoomReset, nullptr},
    KeyBinding{GDK_KEY_p, kCtrl, K::Print, "Ctrl+P"},
};

}  // namespace

std::span<const KeyBinding> KeyTable() { return kKeys; }

std::optional<KeyOperation> LookUpKey(guint keyval, GdkModifierType state) {
    guint key = gdk_keyval_to_lower(keyval);
    // With Caps Lock on, Ctrl+L may arrive as "L" plus the lock bit: lowering the key and masking
    // the state still finds the Ctrl+L row. Ctrl+Shift+L keeps its Shift and finds none.
    auto mods = GdkModifierType(state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK));
    for (const auto& k : kKeys)
        if (k.keyval == key && k.mods == mods) return k.operation;
    return std::nullopt;
}

}  // namespace orvalis::main_window
