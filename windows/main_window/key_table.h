#pragma once
// The keys of the main window: one table of key, modifiers and operation. The window looks a
// key up here before the focused control sees it; the start page lists the same keys.
#include <gdk/gdk.h>

#include <cstddef>
#include <optional>
#include <span>

namespace orvalis::main_window {

enum class KeyOperation {
    SelectAddress,  // the address box takes the focus with its text selected
    Back,
    Forward,
    Refresh,
    Escape,  // closes the find bar; in the address box restores the page's address; else Stop
    Home,
    SavePage,
    Close,  // as the close box: the window's shutdown steps run
    Find,
    FindNext,
    FindPrevious,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    Print,
};

struct KeyBinding {
    guint keyval;          // lower case for letters
    GdkModifierType mods;  // exactly these of Ctrl, Shift and Alt
    KeyOperation operation;
    const char* shown;     // how the start page writes the key
};

// Every binding, in the order the start page lists them.
std::span<const KeyBinding> KeyTable();

// The operation of a key going down with these modifiers (Caps Lock, Num Lock and the like do
// not count), if the table has one.
std::optional<KeyOperation> LookUpKey(guint keyval, GdkModifierType state);

}  // namespace orvalis::main_window
