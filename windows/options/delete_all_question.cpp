#include "windows/options/delete_all_question.h"

#include "web/browser_control.h"

namespace orvalis::options {

DeleteAllQuestion::DeleteAllQuestion(Gtk::Window& parent)
    : Gtk::Dialog(kDeleteAllTitle, parent, true),
      lblQuestion(kDeleteAllQuestion),
      chkCookies("Also delete cookies (sign-ins and site settings)"),
      chkSiteData("Also delete data that sites stored"),
      chkCache("Also delete the cache (saved copies of pages)") {
    set_name("DeleteAllQuestion");
    set_resizable(false);
    set_skip_taskbar_hint(true);
    lblQuestion.set_name("lblQuestion");
    lblQuestion.set_xalign(0.0f);
    lblQuestion.set_line_wrap(true);
    chkCookies.set_name("chkCookies");
    chkSiteData.set_name("chkSiteData");
    chkCache.set_name("chkCache");
    boxes_.set_border_width(12);
    boxes_.pack_start(lblQuestion, Gtk::PACK_SHRINK, 6);
    for (Gtk::CheckButton* box : {&chkCookies, &chkSiteData, &chkCache}) {
        box->set_active(false);
        box->get_accessible()->set_name(box->get_label());
        boxes_.pack_start(*box, Gtk::PACK_SHRINK);
    }
    get_content_area()->pack_start(boxes_, Gtk::PACK_EXPAND_WIDGET);
    cmdCancel = add_button("Cancel", Gtk::RESPONSE_CANCEL);
    cmdDelete = add_button("Delete", Gtk::RESPONSE_OK);
    cmdCancel->set_name("cmdCancel");
    cmdDelete->set_name("cmdDelete");
    cmdCancel->get_accessible()->set_name("Cancel");
    cmdDelete->get_accessible()->set_name("Delete");
    // Enter alone deletes nothing: the safe answer is the default.
    set_default_response(Gtk::RESPONSE_CANCEL);
    set_focus(*cmdCancel);
    get_accessible()->set_name(kDeleteAllTitle);
    show_all_children();
}

unsigned DeleteAllQuestion::WebsiteDataKinds() const {
    unsigned kinds = 0;
    if (chkCookies.get_active()) kinds |= platform::kWebsiteCookies;
    if (chkSiteData.get_active()) kinds |= platform::kWebsiteStorage;
    if (chkCache.get_active()) kinds |= platform::kWebsiteCache;
    return kinds;
}

}  // namespace orvalis::options
