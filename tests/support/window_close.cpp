/*
 * Asks another process's windows to close by talking to the X server over a connection of its own.
 * The root window's children are gone through once; those that carry the wanted process id and are
 * viewable get a WM_DELETE_WINDOW message, which leaves the closing to their owner. The count
 * therefore tells how many requests were sent, not how many windows have gone, so a caller has to
 * wait for the closing itself.
 */
#include "support/window_close.h"

// Last: Xlib defines macros (Status, None, Bool) that must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace orvalis::testing {

int CloseWindowsOf(pid_t pid, const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return 0;
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    int asked = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success && data && items == 1) {
                XWindowAttributes attributes;
                // Xlib returns a 32-bit property as an array of long, 64 bits wide on 64-bit
                // Linux, hence the read as unsigned long.
                if (static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
                    XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = protocols;
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
                    event.xclient.data.l[1] = CurrentTime;
                    // With no event mask the event goes to the client that created the window.
                    XSendEvent(display, children[i], False, NoEventMask, &event);
                    ++asked;
                }
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return asked;
}

}  // namespace orvalis::testing
