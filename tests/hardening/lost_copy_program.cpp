// A program of ours that loses one g_strdup copy, for the sanitizer build's leak check to
// catch. It starts GTK as the program does (the application, a window shown on the display and
// closed again), so the system libraries make their own once-per-process allocations as in
// every other run; with --free it frees its copy, and then nothing may be reported.
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <cstring>
#include <memory>

namespace {

// The only pointer to the copy; cleared once the copy is lost, so nothing reaches it.
char* volatile held = nullptr;

// noinline: the leak report must name this function, as it would name ours in the program.
[[gnu::noinline]] void LoseOneCopy(const char* text) { held = g_strdup(text); }

}  // namespace

int main(int argc, char** argv) {
    const bool freeIt = argc > 1 && std::strcmp(argv[1], "--free") == 0;
    auto app = Gtk::Application::create(Glib::ustring(), Gio::APPLICATION_NON_UNIQUE);
    std::unique_ptr<Gtk::Window> window;
    int shown = 0;
    app->signal_activate().connect([&] {
        window = std::make_unique<Gtk::Window>();
        window->add(*Gtk::make_managed<Gtk::Button>("Lost copy"));
        window->signal_map().connect([&] {
            ++shown;
            // Once the window is on the display it leaves again; the application then ends.
            Glib::signal_idle().connect_once([&] { window->hide(); });
        });
        app->add_window(*window);
        window->show_all();
    });
    char* name[] = {argv[0], nullptr};
    const int status = app->run(1, name);
    window.reset();
    LoseOneCopy("lost");
    if (freeIt) g_free(held);
    held = nullptr;
    return status != 0 || shown != 1 ? 2 : 0;
}
