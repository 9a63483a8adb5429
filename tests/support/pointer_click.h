#pragma once
// A pointer click through the display server's XTest extension: the pointer moves there and
// the button goes down and up as a person's would, so the click takes the whole road (the
// server, the toolkit's input devices, grabs, the window stacked on top). Link with Xtst.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtkmm/widget.h>

namespace orvalis::testing {

// Moves the pointer to (x, y) of `widget`, in the widget's own coordinates. False when there
// is no X display or the widget is not on the screen.
inline bool MovePointerTo(Gtk::Widget& widget, int x, int y) {
    Gtk::Widget* top = widget.get_toplevel();
    if (!top || !top->get_window() || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return false;
    int tx = 0, ty = 0, ox = 0, oy = 0;
    if (!widget.translate_coordinates(*top, x, y, tx, ty)) return false;
    gdk_window_get_origin(top->get_window()->gobj(), &ox, &oy);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeMotionEvent(display, -1, ox + tx, oy + ty, CurrentTime);
    XFlush(display);
    return true;
}

// Clicks at (x, y) of `widget`, in the widget's own coordinates. False when there is no X
// display or the widget is not on the screen.
inline bool ClickAt(Gtk::Widget& widget, int x, int y) {
    if (!MovePointerTo(widget, x, y)) return false;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
}

}  // namespace orvalis::testing
