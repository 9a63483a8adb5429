#pragma once
// The label that tells why a download failed, in full and in plain view: wrapped to `width`
// pixels and never wider (a wrapping label asks for the width of its whole text otherwise), as
// tall as its lines need, selectable for copying but out of the Tab order, and hidden while
// there is no reason.
#include <gtkmm/label.h>

namespace orvalis::download_manager {

inline void SetUpReasonLabel(Gtk::Label& label, int width) {
    label.set_name("lblReason");
    label.set_xalign(0.0f);
    label.set_line_wrap(true);
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label.set_size_request(width, -1);
    label.set_max_width_chars(width / 12);
    label.set_selectable(true);
    label.set_can_focus(false);
    label.set_no_show_all(true);
}

}  // namespace orvalis::download_manager
