// The toolbar buttons that open the companion windows. Each opener lives in its own block,
// so the windows can grow here one at a time.
#include "shell/internet_e.h"

#include "about/frm_about.h"
#include "favorites/frm_favorite.h"
#include "reminder/frm_podsjetnik.h"

namespace orvalis::shell {

// --- Favorites ---------------------------------------------------------------------------

void InternetE::Favorites() {
    favorites::frmFavorite frm(*this);
    // The current address is the suggested name.
    frm.txtStrZaSacuvat.set_text(AddressText());
    frm.ShowModal();
    browser_->SetFocus();
}

// --- Options -----------------------------------------------------------------------------

void InternetE::Options() {}

// --- Alarm -------------------------------------------------------------------------------

void InternetE::Alarm() {
    reminder::frmPodsjetnik frm(*this, Podsjetnik);
    frm.ShowModal();
}

// --- Download manager --------------------------------------------------------------------

void InternetE::DownloadManager() {}

// --- About -------------------------------------------------------------------------------

void InternetE::About() {
    about::frmAbout frm(*this);
    frm.ShowModal();
}

}  // namespace orvalis::shell
