// Address completion with a full history of 32,767 entries: the time of one keystroke in the
// real address box (key handling, the history search, the text and selection update), and of
// the search alone. Prints the median and the slowest of many keystrokes.
//
//   shell_completion_bench            (needs a display; use xvfb-run without one)
#include <gdk/gdkkeysyms.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "windows/main_window/address_history.h"
#include "windows/main_window/main_window.h"
#include "tests/support/stand_in_browser.h"

namespace {

using namespace orvalis;
using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Report(const char* what, std::vector<double> us) {
    std::sort(us.begin(), us.end());
    std::printf("%-52s median %8.1f us   90%% %8.1f us   max %8.1f us   (%zu samples)\n", what, us[us.size() / 2],
                us[us.size() * 9 / 10], us.back(), us.size());
}

std::string Entry(int i) { return "http://www.site" + std::to_string(i) + ".example.org/path/index.html"; }

void Key(Gtk::Entry& entry, guint keyval) {
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(entry.get_window()->gobj()));
        event->key.keyval = keyval;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(GTK_WIDGET(entry.gobj()), event);
        gdk_event_free(event);
    }
}

}  // namespace

int main() {
    std::vector<std::string> entries;
    for (int i = 0; i < 32767; ++i) entries.push_back(Entry(i));

    // The search alone: a prefix found at the end of the list, and one found nowhere.
    main_window::AddressHistory history;
    history.Assign(entries);
    for (const char* prefix : {"http://www.site32766", "http://www.nowhere", "HTTP://WWW.SITE1"}) {
        std::vector<double> us;
        for (int i = 0; i < 200; ++i) {
            auto t0 = Clock::now();
            volatile long found = history.FindPrefix(prefix);
            (void)found;
            us.push_back(Micros(Clock::now() - t0));
        }
        Report((std::string("search \"") + prefix + "\"").c_str(), us);
    }

    // Keystrokes in the real window, its history full.
    Gtk::Main kit;
    auto folder = std::filesystem::temp_directory_path() / "orvalis-completion-bench";
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder / "Moja.ini") << "http://my/\r\nTrue\r\n 0 \r\n";
        std::ofstream(folder / "Extenzije.ini") << "zip\r\n";
        std::ofstream cfg(folder / "CfgIE.ini");
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) cfg << *it << "\r\n";
    }
    auto start = Clock::now();
    main_window::MainWindow window({folder.string(), ""}, std::make_unique<testing::StandInBrowser>());
    window.show();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::printf("window with %zu history entries ready in %.1f ms\n", window.History().Size(),
                Micros(Clock::now() - start) / 1000.0);
    Gtk::Entry& entry = window.addressBox_.Entry();
    std::vector<double> completing, missing;
    for (int round = 0; round < 20; ++round) {
        // Completed at every key, found at the far end of the search.
        window.SetAddressText("");
        for (char c : std::string("http://www.site32766")) {
            auto t0 = Clock::now();
            Key(entry, gdk_unicode_to_keyval(static_cast<guint32>(c)));
            completing.push_back(Micros(Clock::now() - t0));
        }
        // Found nowhere after the first letters: every key searches the whole list.
        window.SetAddressText("");
        for (char c : std::string("http://zz.example/abcdefg")) {
            auto t0 = Clock::now();
            Key(entry, gdk_unicode_to_keyval(static_cast<guint32>(c)));
            missing.push_back(Micros(Clock::now() - t0));
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    Report("keystroke, completed (real address box)", completing);
    Report("keystroke, no entry matches (real address box)", missing);
    std::filesystem::remove_all(folder);
    return 0;
}
