/*
 * Builds the modal question and turns its ticks into flags; nothing is deleted here. The
 * constructor lays out the text, the boxes and the two answer buttons, whose responses reach the
 * caller through the dialog's signal. The caller reads the ticks with WebsiteDataKinds while the
 * dialog still exists, then does the clearing itself.
 */
#include "windows/options/delete_all_question.h"

#include "web/browser_control.h"

namespace orvalis::options {

DeleteAllQuestion::DeleteAllQuestion(Gtk::Window& parent)
    : Gtk::Dialog(kDeleteAllTitle, parent, true),
      questionLabel_(kDeleteAllQuestion),
      cookiesBox_("Also delete cookies (sign-ins and site settings)"),
      siteDataBox_("Also delete data that sites stored"),
      cacheBox_("Also delete the cache (saved copies of pages)") {
    set_name("DeleteAllQuestion");
    set_resizable(false);
    set_skip_taskbar_hint(true);
    questionLabel_.set_name("lblQuestion");
    questionLabel_.set_xalign(0.0f);
    questionLabel_.set_line_wrap(true);
    cookiesBox_.set_name("chkCookies");
    siteDataBox_.set_name("chkSiteData");
    cacheBox_.set_name("chkCache");
    boxes_.set_border_width(12);
    boxes_.pack_start(questionLabel_, Gtk::PACK_SHRINK, 6);
    for (Gtk::CheckButton* box : {&cookiesBox_, &siteDataBox_, &cacheBox_}) {
        box->set_active(false);
        box->get_accessible()->set_name(box->get_label());
        boxes_.pack_start(*box, Gtk::PACK_SHRINK);
    }
    get_content_area()->pack_start(boxes_, Gtk::PACK_EXPAND_WIDGET);
    // The dialog owns the buttons that add_button returns, so these pointers must not be deleted
    // or used after it is gone.
    cancelButton_ = add_button("Cancel", Gtk::RESPONSE_CANCEL);
    deleteButton_ = add_button("Delete", Gtk::RESPONSE_OK);
    cancelButton_->set_name("cmdCancel");
    deleteButton_->set_name("cmdDelete");
    cancelButton_->get_accessible()->set_name("Cancel");
    deleteButton_->get_accessible()->set_name("Delete");
    // Enter alone deletes nothing: the safe answer is the default.
    set_default_response(Gtk::RESPONSE_CANCEL);
    set_focus(*cancelButton_);
    get_accessible()->set_name(kDeleteAllTitle);
    show_all_children();
}

unsigned DeleteAllQuestion::WebsiteDataKinds() const {
    // Cookies and cache ticked give kWebsiteCookies | kWebsiteCache; no tick gives 0, on which the
    // options window clears the history without calling the engine.
    unsigned kinds = 0;
    if (cookiesBox_.get_active()) kinds |= web::kWebsiteCookies;
    if (siteDataBox_.get_active()) kinds |= web::kWebsiteStorage;
    if (cacheBox_.get_active()) kinds |= web::kWebsiteCache;
    return kinds;
}

}  // namespace orvalis::options
