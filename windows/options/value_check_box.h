#pragma once
// A check box with the three values of the window's design: 0 unticked, 1 ticked, 2 ticked and
// greyed (GTK's inconsistent state, drawn as a grey tick). A click on a greyed box unticks it,
// and from then on the box goes between 0 and 1.
#include <gtkmm/checkbutton.h>

namespace orvalis::options {

class ValueCheckBox : public Gtk::CheckButton {
public:
    explicit ValueCheckBox(const Glib::ustring& caption) : Gtk::CheckButton(caption) {
        signal_toggled().connect([this] {
            if (!setting_) set_inconsistent(false);
        });
    }

    int Value() const { return !get_active() ? 0 : get_inconsistent() ? 2 : 1; }

    // 0, 1 or 2; any other value is the caller's to refuse.
    void SetValue(int value) {
        setting_ = true;
        set_active(value != 0);
        set_inconsistent(value == 2);
        setting_ = false;
    }

private:
    bool setting_ = false;
};

}  // namespace orvalis::options
