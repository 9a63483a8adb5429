#pragma once
// The Tab order of a container's controls, where it is to differ from the order of placement.
#include <gtkmm/container.h>
#include <gtkmm/widget.h>

#include <initializer_list>

namespace orvalis::desktop {

// Tab (and Shift+Tab) move through `order`, in that order, within `container`.
void SetFocusChain(Gtk::Container& container, std::initializer_list<Gtk::Widget*> order);

}  // namespace orvalis::desktop
