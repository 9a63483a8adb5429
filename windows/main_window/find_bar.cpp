/*
 * Builds the find row and turns typing, button clicks and Enter into calls of two callbacks that
 * the bar's owner sets. The bar does no searching itself: the text and a direction go out through
 * onFind, and the match count comes back through ShowCount.
 */
#include "windows/main_window/find_bar.h"

#include <gdk/gdkkeysyms.h>

namespace orvalis::main_window {

FindBar::FindBar() {
    set_name("FindBar");
    set_visible_window(true);
    get_accessible()->set_name("Find in page");
    row_.set_border_width(2);
    caption_.set_mnemonic_widget(text_);
    text_.set_name("FindText");
    text_.get_accessible()->set_name("Find:");
    text_.set_width_chars(24);
    previous_.set_tooltip_text("Previous match (Shift+F3)");
    next_.set_tooltip_text("Next match (F3)");
    close_.set_tooltip_text("Close the find bar (Esc)");
    count_.set_name("FindCount");
    row_.pack_start(caption_, Gtk::PACK_SHRINK);
    row_.pack_start(text_, Gtk::PACK_SHRINK);
    row_.pack_start(previous_, Gtk::PACK_SHRINK);
    row_.pack_start(next_, Gtk::PACK_SHRINK);
    row_.pack_start(count_, Gtk::PACK_SHRINK);
    row_.pack_end(close_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();  // the bar itself is shown and hidden by the window

    // The callback is tested at each call, so it may be set after construction, and until then a
    // search request does nothing.
    auto find = [this](bool backwards) {
        if (onFind) onFind(text_.get_text(), backwards);
    };
    // This also runs when code changes the entry's text, and an emptied entry sends an empty text.
    text_.signal_changed().connect([find] { find(false); });
    previous_.signal_clicked().connect([find] { find(true); });
    next_.signal_clicked().connect([find] { find(false); });
    close_.signal_clicked().connect([this] {
        if (onClose) onClose();
    });
    // Enter: the next match; Shift+Enter: the previous one.
    text_.signal_key_press_event().connect(
        [find](GdkEventKey* e) {
            // Returning false lets other keys go on to the entry, which would otherwise take no
            // typing.
            if (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_KP_Enter) return false;
            find((e->state & GDK_SHIFT_MASK) != 0);
            return true;
        },
        false);
}

void FindBar::ShowCount(unsigned matches) {
    // Tested before the count, so an empty entry shows nothing rather than "No matches".
    if (text_.get_text().empty())
        count_.set_text("");
    else if (matches == 0)
        count_.set_text("No matches");
    else if (matches == 1)
        count_.set_text("1 match");
    else
        count_.set_text(std::to_string(matches) + " matches");
}

}  // namespace orvalis::main_window
