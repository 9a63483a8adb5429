#pragma once
// A page's source in a read-only view of its own window. The window owns itself: it goes when
// it is closed.
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <string>

namespace orvalis::web {

class PageSourceWindow : public Gtk::Window {
public:
    // Shows `source` (the bytes of the page at `address`) and returns the window shown.
    static PageSourceWindow* Show(const std::string& address, const std::string& source, Gtk::Window* parent);

    const Gtk::TextView& View() const { return view_; }

private:
    PageSourceWindow(const std::string& address, const std::string& source);
    bool on_delete_event(GdkEventAny*) override;

    Gtk::ScrolledWindow scroller_;
    Gtk::TextView view_;
};

}  // namespace orvalis::web
