#pragma once
// A window's client area: controls at fixed places, in the order they were added (the
// last on top). It asks for no minimum size, so the window can be made smaller than its
// controls, and it keeps one child docked along its bottom edge at its full width.
//
// A control given a place with Place() is allocated exactly there (never smaller than the
// control's own minimum) in the canvas's own allocation pass. A window whose controls follow
// its size sets a layout (SetLayout): it runs at the start of every allocation with the new
// client size and calls Place() for what moves, so every control gets its place for that
// size in the same pass, whatever sizes came before, with no second pass to wait for.
#include <gtkmm/fixed.h>

#include <algorithm>
#include <functional>
#include <map>

namespace orvalis::desktop {

class DesignCanvas : public Gtk::Fixed {
public:
    DesignCanvas(int naturalWidth, int naturalHeight) : naturalWidth_(naturalWidth), naturalHeight_(naturalHeight) {}

    // `child` (already added) follows the bottom edge with this height in pixels.
    void DockBottom(Gtk::Widget& child, int height) {
        docked_ = &child;
        dockedHeight_ = height;
    }

    // Puts `child` (added if it is not yet) at x, y with the size width x height, in pixels.
    void Place(Gtk::Widget& child, int x, int y, int width, int height) {
        if (child.get_parent() != this) put(child, x, y);
        Rect r{x, y, std::max(0, width), std::max(0, height)};
        auto it = places_.find(&child);
        if (it != places_.end() && it->second == r) return;
        places_[&child] = r;
        // Outside an allocation pass, a new place takes effect at the next one.
        if (!allocating_) queue_resize();
    }

    // Run with the client size (pixels) at the start of every allocation.
    void SetLayout(std::function<void(int width, int height)> layout) { layout_ = std::move(layout); }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = naturalWidth_;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = naturalHeight_;
    }
    void on_remove(Gtk::Widget* child) override {
        places_.erase(child);
        if (child == docked_) docked_ = nullptr;
        Gtk::Fixed::on_remove(child);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        allocating_ = true;
        if (layout_) layout_(allocation.get_width(), allocation.get_height());
        allocating_ = false;
        set_allocation(allocation);
        if (get_has_window() && get_realized())
            get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                                      allocation.get_height());
        int ox = get_has_window() ? 0 : allocation.get_x();
        int oy = get_has_window() ? 0 : allocation.get_y();
        for (Gtk::Widget* child : get_children()) {
            if (!child->get_visible()) continue;
            int minW = 0, natW = 0, minH = 0, natH = 0;
            child->get_preferred_width(minW, natW);
            child->get_preferred_height(minH, natH);
            Gtk::Allocation a;
            if (child == docked_) {
                a = Gtk::Allocation(allocation.get_x(), allocation.get_y() + allocation.get_height() - dockedHeight_,
                                    allocation.get_width(), dockedHeight_);
            } else if (auto it = places_.find(child); it != places_.end()) {
                const Rect& r = it->second;
                const int width = std::max(r.width, minW);
                // A wrapping label is only as tall as its text needs at the width it gets.
                child->get_preferred_height_for_width(width, minH, natH);
                a = Gtk::Allocation(ox + r.x, oy + r.y, width, std::max(r.height, minH));
            } else {
                // As a plain Gtk::Fixed does: the child's minimum size, height for its width.
                Gtk::Requisition minimum, natural;
                child->get_preferred_size(minimum, natural);
                int x = child_property_x(*child), y = child_property_y(*child);
                a = Gtk::Allocation(ox + x, oy + y, minimum.width, minimum.height);
            }
            child->size_allocate(a);
        }
    }

private:
    struct Rect {
        int x, y, width, height;
        bool operator==(const Rect&) const = default;
    };
    int child_property_x(Gtk::Widget& child) {
        int v = 0;
        gtk_container_child_get(GTK_CONTAINER(gobj()), child.gobj(), "x", &v, nullptr);
        return v;
    }
    int child_property_y(Gtk::Widget& child) {
        int v = 0;
        gtk_container_child_get(GTK_CONTAINER(gobj()), child.gobj(), "y", &v, nullptr);
        return v;
    }

    int naturalWidth_, naturalHeight_;
    Gtk::Widget* docked_ = nullptr;
    int dockedHeight_ = 0;
    std::map<Gtk::Widget*, Rect> places_;
    std::function<void(int, int)> layout_;
    bool allocating_ = false;
};

}  // namespace orvalis::desktop
