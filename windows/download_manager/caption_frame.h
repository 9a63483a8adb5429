#pragma once
// A frame with a caption whose controls sit at fixed places measured from the frame's own
// top left corner, caption included.
#include <gtkmm/fixed.h>
#include <gtkmm/frame.h>

#include <string>

#include "desktop/twips.h"

namespace orvalis::download_manager {

class CaptionFrame : public Gtk::Fixed {
public:
    explicit CaptionFrame(const std::string& caption) {
        border_.set_label(caption);
        border_.set_shadow_type(Gtk::SHADOW_ETCHED_IN);
        border_.set_label_align(0.03f, 0.5f);  // the caption a few pixels in from the corner
        put(border_, 0, 0);
        get_accessible()->set_name(caption);
        get_accessible()->set_role(Atk::ROLE_PANEL);
    }
    // The frame's size in twips.
    void SetSize(int width, int height) {
        set_size_request(desktop::TwipsToPixels(width), desktop::TwipsToPixels(height));
        border_.set_size_request(desktop::TwipsToPixels(width), desktop::TwipsToPixels(height));
    }
    // A control at (left, top) twips inside the frame, `width` x `height` twips.
    void Place(Gtk::Widget& widget, int left, int top, int width, int height) {
        put(widget, desktop::TwipsToPixels(left), desktop::TwipsToPixels(top));
        widget.set_size_request(desktop::TwipsToPixels(width), desktop::TwipsToPixels(height));
    }
    Gtk::Frame& Border() { return border_; }

private:
    Gtk::Frame border_;
};

}  // namespace orvalis::download_manager
