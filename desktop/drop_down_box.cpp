#include "desktop/drop_down_box.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace orvalis::desktop {

DropDownBox::DropDownBox() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    BuildEditRow();
    BuildList();
    ConnectHandlers();
}

void DropDownBox::BuildEditRow() {
    get_style_context()->add_class("drop-down-box");
    entry_.set_hexpand(true);
    entry_.set_width_chars(1);
    pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    arrow_.set_image_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
    arrow_.set_can_focus(false);
    arrow_.set_focus_on_click(false);
    arrow_.get_accessible()->set_name("Show the list");
    pack_start(arrow_, Gtk::PACK_SHRINK);
}

void DropDownBox::BuildList() {
    store_ = Gtk::ListStore::create(columns_);
    view_ = Gtk::manage(new Gtk::TreeView());
    view_->set_model(store_);
    // One column as wide as the list, its rows of one height: the view then never measures
    // the text of every row, and a row longer than the list (an address of thousands of
    // characters) is shortened in its middle, so both its beginning and its end stay in sight.
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    renderer->property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
    renderer->property_single_paragraph_mode() = true;
    column_ = Gtk::manage(new Gtk::TreeViewColumn());
    column_->pack_start(*renderer, true);
    column_->add_attribute(renderer->property_text(), columns_.text);
    column_->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    column_->set_expand(true);
    view_->append_column(*column_);
    view_->set_fixed_height_mode(true);
    view_->set_headers_visible(false);
    view_->set_enable_search(false);
    view_->set_activate_on_single_click(true);
    view_->signal_row_activated().connect([this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
        if (!path.empty()) ChooseItem(static_cast<std::size_t>(path[0]));
    });
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    // The list's width is the box's (see DropDown), never its longest row's.
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_min_content_height(160);
    scroller_->set_propagate_natural_width(false);
    scroller_->add(*view_);
    popover_ = Gtk::manage(new Gtk::Popover(*this));
    popover_->add(*scroller_);
    popover_->set_position(Gtk::POS_BOTTOM);
    popover_->set_modal(true);
    popover_->set_transitions_enabled(false);
    scroller_->show_all();
}

void DropDownBox::ConnectHandlers() {
    arrow_.signal_clicked().connect([this] { DroppedDown() ? CloseUp() : DropDown(); });
    // Alt+Down or F4 in the edit field drops the list down, as on the desktop of old.
    entry_.signal_key_press_event().connect(
        [this](GdkEventKey* e) {
            bool alt = (e->state & GDK_MOD1_MASK) != 0;
            if (e->keyval == GDK_KEY_F4 || (alt && (e->keyval == GDK_KEY_Down || e->keyval == GDK_KEY_KP_Down))) {
                DropDown();
                return true;
            }
            return false;
        },
        false);
}

DropDownBox::~DropDownBox() {
    // The list's pop-up refers to the box; it goes first.
    gtk_widget_destroy(GTK_WIDGET(popover_->gobj()));
}

void DropDownBox::SetItems(const std::vector<std::string>& items) {
    // A new list is filled while nothing watches it and then shown whole; filling the
    // shown one would update the view at every row.
    auto store = Gtk::ListStore::create(columns_);
    for (const auto& item : items) gtk_list_store_insert_with_values(store->gobj(), nullptr, -1, 0, item.c_str(), -1);
    store_ = store;
    view_->set_model(store_);
}

void DropDownBox::AppendItem(const std::string& item) {
    gtk_list_store_insert_with_values(store_->gobj(), nullptr, -1, 0, item.c_str(), -1);
}

void DropDownBox::Clear() { SetItems({}); }

std::size_t DropDownBox::ItemCount() const {
    return static_cast<std::size_t>(gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_->gobj()), nullptr));
}

std::string DropDownBox::Item(std::size_t index) const {
    auto row = store_->children()[static_cast<unsigned>(index)];
    return Glib::ustring(row[columns_.text]);
}

int DropDownBox::ListWidth() {
    // As wide as the box, but never wider than the window it lies in or the screen it is on
    // (a pop-up wider than its window is cut off at the window's edge).
    int width = get_allocated_width();
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()); top && top->get_realized())
        width = std::min(width, top->get_allocated_width() - 2 * kListMargin);
    if (auto screen = get_screen()) {
        GdkRectangle area{0, 0, screen->get_width(), screen->get_height()};
        if (auto window = get_window()) {
            GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_screen_get_display(screen->gobj()),
                                                                     window->gobj());
            if (monitor) gdk_monitor_get_workarea(monitor, &area);
        }
        width = std::min(width, area.width - 2 * kListMargin);
    }
    return std::max(width, 1);
}

void DropDownBox::DropDown() {
    int width = ListWidth();
    // The pop-up's frame takes a few pixels of its own; the list gets the rest.
    popover_->set_size_request(width, -1);
    scroller_->set_size_request(std::max(1, width - 2 * kListMargin), -1);
    column_->set_fixed_width(std::max(1, width - 2 * kListMargin));
    popover_->popup();
}

void DropDownBox::CloseUp() { popover_->popdown(); }

void DropDownBox::ChooseItem(std::size_t index) {
    if (index >= ItemCount()) return;
    std::string text = Item(index);
    CloseUp();
    entry_.set_text(text);
    entry_.grab_focus();
}

}  // namespace orvalis::desktop
