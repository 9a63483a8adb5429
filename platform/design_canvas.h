#pragma once
// A window's client area: controls at fixed places, in the order they were added (the
// last on top). It asks for no minimum size, so the window can be made smaller than its
// controls, and it keeps one child docked along its bottom edge at its full width.
#include <gtkmm/fixed.h>

namespace orvalis::platform {

class DesignCanvas : public Gtk::Fixed {
public:
    DesignCanvas(int naturalWidth, int naturalHeight) : naturalWidth_(naturalWidth), naturalHeight_(naturalHeight) {}

    // `child` (already added) follows the bottom edge with this height in pixels.
    void DockBottom(Gtk::Widget& child, int height) {
        docked_ = &child;
        dockedHeight_ = height;
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = naturalWidth_;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = naturalHeight_;
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::Fixed::on_size_allocate(allocation);
        if (docked_ && docked_->get_visible()) {
            Gtk::Allocation bottom(allocation.get_x(), allocation.get_y() + allocation.get_height() - dockedHeight_,
                                   allocation.get_width(), dockedHeight_);
            docked_->size_allocate(bottom);
        }
    }

private:
    int naturalWidth_, naturalHeight_;
    Gtk::Widget* docked_ = nullptr;
    int dockedHeight_ = 0;
};

}  // namespace orvalis::platform
