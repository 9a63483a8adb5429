#pragma once
// Input as the display delivers it: key presses to a window's focus, mouse clicks and
// double-clicks on a control, all through GTK's own event dispatch (gtk_main_do_event), so
// grabs of modal windows, default and cancel buttons and key bindings take part as they do
// for a person at the keyboard.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <string>

namespace orvalis::testing {

namespace detail {

inline GdkDevice* Keyboard() { return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())); }
inline GdkDevice* Pointer() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }

// The deepest GDK window that belongs to `widget` itself (a button's input window, a tree
// view's bin window), else the window it draws on.
inline GdkWindow* OwnWindow(GtkWidget* widget, GdkWindow* under) {
    for (GList* l = gdk_window_peek_children(under); l; l = l->next) {
        auto* child = GDK_WINDOW(l->data);
        if (!gdk_window_is_visible(child)) continue;
        if (GdkWindow* found = OwnWindow(widget, child)) return found;
        gpointer owner = nullptr;
        gdk_window_get_user_data(child, &owner);
        if (owner == widget) return child;
    }
    return nullptr;
}

}  // namespace detail

// Shows `window` and gives it the keyboard focus of the display, as a person clicking it would
// (without a window manager the X server gives it at once). Other test processes may share the
// display and take the focus back: when the focus has not come soon, the window is told it has
// it, as the display would tell it. Returns whether the window holds the focus.
inline bool ShowActive(Gtk::Window& window, int timeoutMs = 3000) {
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    window.show();
    while (!window.get_mapped() && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    // Presenting a window that is already on the screen asks for the focus.
    window.present();
    gint64 wait = g_get_monotonic_time() + 1000 * 1000;
    while (!window.is_active() && g_get_monotonic_time() < wait)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    if (!window.is_active() && window.get_window()) {
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        event->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        event->focus_change.send_event = TRUE;
        event->focus_change.in = TRUE;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return window.is_active();
}

// Closes `window` as its close box does (the request is delivered by the main loop) and waits
// until it has left the screen.
inline bool CloseByCloseBox(Gtk::Window& window, int timeoutMs = 10000) {
    window.close();
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    while (window.get_visible() && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    return !window.get_visible();
}

// One key going down and up in the toplevel window `window` (its focus widget handles it).
inline void PressKey(Gtk::Window& window, guint keyval) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                              &n) && n > 0) {
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            g_free(keys);
        }
        gdk_event_set_device(event, detail::Keyboard());
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Types `text` (ASCII) into whatever has the focus of `window`.
inline void TypeText(Gtk::Window& window, const std::string& text) {
    for (char c : text) PressKey(window, gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c))));
}

// Mouse button 1 at (x, y) of the GDK window `target`: a click, or with `twice` a
// double-click (press, release, press, the double-press GTK makes of it, release).
inline void ClickIn(GdkWindow* target, double x, double y, bool twice = false) {
    auto send = [&](GdkEventType type) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        gdk_event_set_device(event, detail::Pointer());
        gtk_main_do_event(event);
        gdk_event_free(event);
    };
    send(GDK_BUTTON_PRESS);
    send(GDK_BUTTON_RELEASE);
    if (twice) {
        send(GDK_BUTTON_PRESS);
        send(GDK_2BUTTON_PRESS);
        send(GDK_BUTTON_RELEASE);
    }
}

// The same at (x, y) of `widget` (its own input window where it has one).
inline void ClickAt(Gtk::Widget& widget, double x, double y, bool twice = false) {
    GtkWidget* w = widget.gobj();
    GdkWindow* target = detail::OwnWindow(w, gtk_widget_get_window(gtk_widget_get_toplevel(w)));
    if (!target) {
        // Drawn on its parent's window: coordinates are the parent window's.
        target = gtk_widget_get_window(w);
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        x += a.x;
        y += a.y;
    }
    ClickIn(target, x, y, twice);
}

// A click in the middle of `widget`.
inline void Click(Gtk::Widget& widget) {
    ClickAt(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0);
}

}  // namespace orvalis::testing
