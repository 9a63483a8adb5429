#include "windows/favorites/list_box.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cellrenderertext.h>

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
    // A name wider than the list ends in "..." at the list's edge, so it reads as cut short.
    if (auto* cell = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell()))
        cell->property_ellipsize() = Pango::ELLIPSIZE_END;
    view_.set_fixed_height_mode(true);
    view_.set_enable_search(false);
    view_.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    set_shadow_type(Gtk::SHADOW_IN);
    add(view_);
    // Before the view's own handling: a double-click opens, and so do Enter and Space on the
    // selected entry (the keyboard's way to the same thing).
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
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            break;
        default:
            return false;
    }
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
    // The entry the keyboard stands on: the selected one, else the cursor's row.
    int index = ListIndex();
    if (index < 0) {
        Gtk::TreePath path;
        Gtk::TreeViewColumn* column = nullptr;
        view_.get_cursor(path, column);
        if (path && !path.empty() && path[0] < ListCount()) {
            index = path[0];
            view_.get_selection()->select(path);
        }
    }
    // In the list these keys never reach the window's default button: with no entry there,
    // they do nothing rather than save a favorite.
    if (index >= 0 && onDblClick) onDblClick(index);
    return true;
}

}  // namespace orvalis::favorites
