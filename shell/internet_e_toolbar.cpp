// The toolbar buttons that open the companion windows. Each opener lives in its own block,
// so the windows can grow here one at a time.
#include "shell/internet_e.h"

namespace orvalis::shell {

// --- Favorites ---------------------------------------------------------------------------

void InternetE::Favorites() {}

// --- Options -----------------------------------------------------------------------------

void InternetE::Options() {}

// --- Alarm -------------------------------------------------------------------------------

void InternetE::Alarm() {}

// --- Download manager --------------------------------------------------------------------

void InternetE::DownloadManager() {}

// --- About -------------------------------------------------------------------------------

void InternetE::About() {}

}  // namespace orvalis::shell
