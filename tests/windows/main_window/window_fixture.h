#pragma once
// The real main window under a display, over a temporary program folder and a stand-in
// browser control.
#include <gdk/gdk.h>
#include <gtkmm/entry.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "windows/main_window/main_window.h"
#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "tests/support/stand_in_browser.h"

namespace orvalis::testing {

// File name to content; a file not named is absent.
using ProgramFiles = std::map<std::string, std::string>;

class WindowUnderTest {
public:
    explicit WindowUnderTest(const ProgramFiles& files = {}, const std::string& commandLine = "",
                             std::function<void(StandInBrowser&)> prepare = nullptr) {
        for (const auto& [name, content] : files) folder.Write(name, content);
        auto stand = std::make_unique<StandInBrowser>();
        browser = stand.get();
        if (prepare) prepare(*browser);
        window = std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder.Path(), commandLine},
                                                   std::move(stand));
    }
    ~WindowUnderTest() {
        window.reset();
        DrainMainLoop();
    }

    // Shows the window and waits until it is on the screen and laid out.
    void Show() {
        window->show();
        RunUntil([&] { return window->get_mapped() && window->LayoutCount() > 0; });
        DrainMainLoop();
    }

    // Closes the window as its close box does, and waits until it has gone from the screen.
    bool Close() {
        if (!window->get_realized()) Show();
        window->close();
        return RunUntil([&] { return !window->get_visible(); });
    }

    Gtk::Entry& Address() { return window->addressBox_.Entry(); }

    // One key going down and up in the address box, delivered the way the display delivers it.
    void Key(guint keyval, guint state = 0) { KeyTo(Address(), keyval, state); }
    // The same into any widget of the window (it gets the event as if it had the focus).
    void KeyTo(Gtk::Widget& entry, guint keyval, guint state = 0) {
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->key.window = GDK_WINDOW(g_object_ref(entry.get_window()->gobj()));
            event->key.send_event = TRUE;
            event->key.time = GDK_CURRENT_TIME;
            event->key.keyval = keyval;
            event->key.state = state;
            GdkKeymapKey* keys = nullptr;
            gint n = 0;
            if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                                  &keys, &n) && n > 0) {
                event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
                g_free(keys);
            }
            gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
            gtk_widget_event(GTK_WIDGET(entry.gobj()), event);
            gdk_event_free(event);
        }
    }
    void Type(const std::string& text) {
        for (char c : text) Key(gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c))));
    }

    // The selected part of the address box text, as [start, end) in characters.
    std::pair<int, int> Selection() {
        int start = 0, end = 0;
        Address().get_selection_bounds(start, end);
        return {start, end};
    }

    TempFolder folder;
    StandInBrowser* browser = nullptr;
    std::unique_ptr<main_window::MainWindow> window;
};

}  // namespace orvalis::testing
