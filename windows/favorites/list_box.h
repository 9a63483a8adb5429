#pragma once
// A list of texts as the favorites window uses it: items by index in the order they were
// added (not sorted), one selected entry or none, and a double-click on an entry. It scrolls
// when the entries do not fit.
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <string>

namespace orvalis::favorites {

class ListBox : public Gtk::ScrolledWindow {
public:
    ListBox();

    void AddItem(const std::string& text);
    void RemoveItem(int index);
    int ListCount() const;
    std::string List(int index) const;
    // The selected entry, -1 when none is.
    int ListIndex() const;
    void SetListIndex(int index);

    // Called with the entry under the pointer when an entry is double-clicked, and with the
    // selected entry when Enter or Space is pressed in the list; a double-click on the list's
    // empty part, or a key with no entry selected, calls nothing.
    std::function<void(int)> onDblClick;

    Gtk::TreeView& View() { return view_; }

private:
    bool OnButtonPress(GdkEventButton* event);
    bool OnKeyPress(GdkEventKey* event);

    struct Columns : Gtk::TreeModelColumnRecord {
        Columns() { add(text); }
        Gtk::TreeModelColumn<Glib::ustring> text;
    } columns_;
    Glib::RefPtr<Gtk::ListStore> store_;
    Gtk::TreeView view_;
};

}  // namespace orvalis::favorites
