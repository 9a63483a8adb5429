// The toolbar buttons that open the companion windows. Each opener lives in its own block,
// so the windows can grow here one at a time.
#include "shell/internet_e.h"

#include "options/frm_setings.h"

namespace orvalis::shell {

// --- Favorites ---------------------------------------------------------------------------

void InternetE::Favorites() {}

// --- Options -----------------------------------------------------------------------------

void InternetE::Options() {
    // The window is created (and its load run) before the date mode is shown in it, so the
    // choice reflects the clock panel as it is, not what Moja.ini says.
    options::frmSetings form(*this);
    if (ClockStyle() == platform::kPanelDate) form.optDatum.set_active(true);
    form.ShowModal();
    Browser().SetFocus();
}

// --- Alarm -------------------------------------------------------------------------------

void InternetE::Alarm() {}

// --- Download manager --------------------------------------------------------------------

void InternetE::DownloadManager() {}

// --- About -------------------------------------------------------------------------------

void InternetE::About() {}

}  // namespace orvalis::shell
