/*
 * Hooks the unmap signal of all widgets once per process and, when the widget is a tooltip window,
 * queues a redraw of the other mapped toplevels.
 */
#include "desktop/tooltip_repaint.h"

#include <gtk/gtk.h>

namespace orvalis::desktop {

namespace {

gboolean OnUnmap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(widget) || gtk_window_get_type_hint(GTK_WINDOW(widget)) != GDK_WINDOW_TYPE_HINT_TOOLTIP)
        return TRUE;
    // The list is the caller's to free, but the windows in it are not, so only the list is
    // released.
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        auto* top = GTK_WIDGET(l->data);
        if (top != widget && gtk_widget_get_mapped(top)) gtk_widget_queue_draw(top);
    }
    g_list_free(tops);
    return TRUE;  // stay installed
}

}  // namespace

void RepaintUnderTooltips() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), 0, OnUnmap, nullptr, nullptr);
}

}  // namespace orvalis::desktop
