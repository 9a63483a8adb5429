#include "desktop/focus_chain.h"

namespace orvalis::desktop {

void SetFocusChain(Gtk::Container& container, std::initializer_list<Gtk::Widget*> order) {
    GList* chain = nullptr;
    for (auto* w : order) chain = g_list_append(chain, w->gobj());
    // GTK 3 still honours an explicit focus chain; it is the only way to give Tab an order
    // that differs from the placement of the controls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    gtk_container_set_focus_chain(container.gobj(), chain);
#pragma GCC diagnostic pop
    g_list_free(chain);
}

}  // namespace orvalis::desktop
