#pragma once
// The editable drop-down box: an edit field, and an arrow that drops down the list below it.
// The list is shown by a list view that draws only the rows in sight, so a list of tens of
// thousands of entries costs nothing until it is dropped down, and little then.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <string>
#include <vector>

namespace orvalis::desktop {

class DropDownBox : public Gtk::Box {
public:
    DropDownBox();
    ~DropDownBox() override;

    Gtk::Entry& Entry() { return entry_; }
    const Gtk::Entry& Entry() const { return entry_; }
    Gtk::Button& Arrow() { return arrow_; }

    // The list, first entry at index 0.
    void SetItems(const std::vector<std::string>& items);
    void AppendItem(const std::string& item);
    void Clear();
    std::size_t ItemCount() const;
    std::string Item(std::size_t index) const;

    // Drops the list down / takes it up again.
    void DropDown();
    void CloseUp();
    // The pop-up that holds the list.
    Gtk::Popover& Popup() { return *popover_; }
    // The width the list drops down with, in pixels.
    int ListWidth();
    bool DroppedDown() const { return popover_->get_visible(); }
    // The user picks the entry at `index` from the list: it becomes the text.
    void ChooseItem(std::size_t index);

private:
    void BuildEditRow();
    // The pop-up list: one column, rows of one height.
    void BuildList();
    void ConnectHandlers();

    struct Columns : Gtk::TreeModelColumnRecord {
        Gtk::TreeModelColumn<Glib::ustring> text;
        Columns() { add(text); }
    } columns_;
    Gtk::Entry entry_;
    Gtk::Button arrow_;
    // The pop-up and what it holds belong to GTK; the box destroys the pop-up when it goes.
    Gtk::Popover* popover_ = nullptr;
    static constexpr int kListMargin = 4;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::TreeView* view_ = nullptr;
    Gtk::TreeViewColumn* column_ = nullptr;
    Glib::RefPtr<Gtk::ListStore> store_;
};

}  // namespace orvalis::desktop
