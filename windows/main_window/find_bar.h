#pragma once
// The find bar: a slim row over the bottom edge of the page, shown only while it is used. It
// has a window of its own, so it lies over the page's own window.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace orvalis::main_window {

class FindBar : public Gtk::EventBox {
public:
    FindBar();

    Gtk::Entry& Text() { return text_; }
    const Gtk::Label& Count() const { return count_; }

    // Asked to look for the text: `backwards` for the previous match.
    std::function<void(const std::string& text, bool backwards)> onFind;
    std::function<void()> onClose;

    // The number of matches of the text (0: none).
    void ShowCount(unsigned matches);

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label caption_{"Find:"};
    Gtk::Entry text_;
    Gtk::Button previous_{"Previous"}, next_{"Next"}, close_{"Close"};
    Gtk::Label count_;
};

}  // namespace orvalis::main_window
