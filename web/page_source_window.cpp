#include "web/page_source_window.h"

#include <glib.h>
#include <glibmm/main.h>

namespace orvalis::web {

PageSourceWindow::PageSourceWindow(const std::string& address, const std::string& source) {
    set_name("PageSource");
    set_title("Source of " + address);
    set_default_size(760, 560);
    view_.set_editable(false);
    view_.set_cursor_visible(true);  // the caret moves through the text for reading and copying
    view_.set_monospace(true);
    view_.set_wrap_mode(Gtk::WRAP_CHAR);
    view_.get_accessible()->set_name("Page source");
    // A page in another character set than UTF-8 is shown with its invalid bytes replaced.
    gchar* text = g_utf8_make_valid(source.data(), static_cast<gssize>(source.size()));
    view_.get_buffer()->set_text(text);
    g_free(text);
    view_.get_buffer()->place_cursor(view_.get_buffer()->begin());
    scroller_.add(view_);
    add(scroller_);
    show_all();
}

PageSourceWindow* PageSourceWindow::Show(const std::string& address, const std::string& source,
                                         Gtk::Window* parent) {
    auto* window = new PageSourceWindow(address, source);
    if (parent) window->set_transient_for(*parent);
    window->present();
    return window;
}

bool PageSourceWindow::on_delete_event(GdkEventAny*) {
    // Deleted once GTK has finished handling the close.
    Glib::signal_idle().connect_once([this] { delete this; });
    hide();
    return true;
}

}  // namespace orvalis::web
