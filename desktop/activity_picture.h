#pragma once
// A picture control that shows the picture file it is told to show, animated GIFs included.
// A path that names no readable picture shows nothing and raises no error. The file name is
// matched without regard to case within its folder.
#include <gtkmm/image.h>

#include <string>

namespace orvalis::desktop {

class ActivityPicture : public Gtk::Image {
public:
    // `mode` belongs to the picture control of old and has no effect here.
    void ShowFile(const std::string& path, int mode = 2);
    // The file shown now; empty when nothing is.
    const std::string& ShownFile() const { return shown_; }

private:
    std::string shown_;
};

}  // namespace orvalis::desktop
