#pragma once
// The question the options window asks before "Delete all" empties the page history, as
// deleting a whole list asks everywhere; with it, what else a user may mean by history: the
// cookies, the sites' stored data and the cache, each cleared only when ticked here.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

namespace orvalis::options {

inline constexpr char kDeleteAllTitle[] = "Delete all";
inline constexpr char kDeleteAllQuestion[] = "Delete the whole page history? This cannot be undone.";

class DeleteAllQuestion : public Gtk::Dialog {
public:
    // Modal over `parent`; shown by show(), answered through signal_response(): RESPONSE_OK
    // for Delete, anything else for Cancel, Esc or the close box.
    explicit DeleteAllQuestion(Gtk::Window& parent);

    Gtk::Label questionLabel_;
    Gtk::CheckButton cookiesBox_, siteDataBox_, cacheBox_;  // unticked: nothing beyond the history
    Gtk::Button* deleteButton_ = nullptr;
    Gtk::Button* cancelButton_ = nullptr;

    // The ticked kinds as web::WebsiteData flags.
    unsigned WebsiteDataKinds() const;

private:
    Gtk::Box boxes_{Gtk::ORIENTATION_VERTICAL, 4};
};

}  // namespace orvalis::options
