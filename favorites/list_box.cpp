#include "favorites/list_box.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

namespace orvalis::favorites {

ListBox::ListBox() : store_(Gtk::ListStore::create(columns_)), view_(store_) {
    view_.set_headers_visible(false);
    view_.append_column("", columns_.text);
    // Every row one line of one font: the view takes the rows' height from the first one and
    // the column's width from the list, instead of measuring every name, so a list of
    // thousands of names opens at once. A name wider than the list is cut at its edge.
    Gtk::TreeViewColumn* column = view_.get_column(0);
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    column->set_expand(true);
    view_.set_fixed_height_mode(true);
    view_.set_enable_search(false);
    view_.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    set_shadow_type(Gtk::SHADOW_IN);
    add(view_);
    // Before the view's own handling: a double-click opens; Enter belongs to the window's
    // default button, not to the view's row activation.
    view_.signal_button_press_event().connect(sigc::mem_fun(*this, &ListBox::OnButtonPress), false);
    view_.signal_key_press_event().connect(sigc::mem_fun(*this, &ListBox::OnKeyPress), false);
}

void ListBox::AddItem(const std::string& text) { (*store_->append())[columns_.text] = text; }

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) return;
    store_->erase(store_->children()[index]);
    // As a list of the desktop this design comes from: after a removal nothing is selected, so
    // pressing Delete again removes nothing by surprise.
    view_.get_selection()->unselect_all();
}

int ListBox::ListCount() const { return static_cast<int>(store_->children().size()); }

std::string ListBox::List(int index) const {
    if (index < 0 || index >= ListCount()) return "";
    Glib::ustring text = (*store_->children()[index])[columns_.text];
    return text;
}

int ListBox::ListIndex() const {
    auto it = const_cast<Gtk::TreeView&>(view_).get_selection()->get_selected();
    if (!it) return -1;
    return store_->get_path(it)[0];
}

void ListBox::SetListIndex(int index) {
    if (index < 0 || index >= ListCount()) {
        view_.get_selection()->unselect_all();
        return;
    }
    Gtk::TreePath path(store_->children()[index]);
    view_.set_cursor(path);
    view_.get_selection()->select(path);
}

bool ListBox::OnButtonPress(GdkEventButton* event) {
    if (event->type != GDK_2BUTTON_PRESS || event->button != 1) return false;
    Gtk::TreePath path;
    Gtk::TreeViewColumn* column = nullptr;
    int cellX = 0, cellY = 0;
    if (!view_.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path, column, cellX, cellY))
        return true;
    view_.get_selection()->select(path);
    if (onDblClick) onDblClick(path[0]);
    return true;
}

bool ListBox::OnKeyPress(GdkEventKey* event) {
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_ISO_Enter)
        return false;
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->activate_default();
    return true;
}

}  // namespace orvalis::favorites
