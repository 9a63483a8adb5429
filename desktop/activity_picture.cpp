#include "desktop/activity_picture.h"

#include <gdkmm/pixbufanimation.h>

#include "core/folder_lookup.h"

namespace orvalis::desktop {

void ActivityPicture::ShowFile(const std::string& path, int) {
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string found = core::FindInFolderIgnoringCase(folder, name);
    shown_.clear();
    if (!found.empty()) {
        try {
            set(Gdk::PixbufAnimation::create_from_file(found));
            shown_ = found;
            return;
        } catch (const Glib::Error&) {
            // not a picture: show nothing
        }
    }
    clear();
}

}  // namespace orvalis::desktop
