// The main window's controls follow its size.
#include <gdkmm/window.h>

#include "platform/twips.h"
#include "shell/internet_e.h"

namespace orvalis::shell {

using platform::PixelsToTwips;

bool InternetE::Form_Configure(GdkEventConfigure* event) {
    if (event->width != laidOutWidth_ || event->height != laidOutHeight_) {
        laidOutWidth_ = event->width;
        laidOutHeight_ = event->height;
        Form_Resize();
    }
    return false;
}

void InternetE::Form_Resize() {
    // The window's outer size, frame and title bar included, and its left edge on the screen.
    int width = 0, height = 0, left = 0;
    if (auto gdk = get_window()) {
        Gdk::Rectangle frame;
        gdk->get_frame_extents(frame);
        width = frame.get_width();
        height = frame.get_height();
        left = frame.get_x();
    } else {
        get_size(width, height);
        int top = 0;
        get_position(left, top);
    }
    ApplyLayout(layout_, PixelsToTwips(width), PixelsToTwips(height), PixelsToTwips(left));

    Place(imgPozadina, layout_.imgPozadina);
    Place(browser_->Widget(), layout_.browser);
    StatusBar.SetPanelWidth(2, layout_.panel2Width);
    Place(CmdGO, layout_.cmdGO);
    Place(txtAdresa, layout_.txtAdresa);
    Place(ProgressBar, layout_.progressBar);
    Place(btnStart, layout_.btnStart);
    Place(btnStop, layout_.btnStop);
    Place(Preview, layout_.preview);
    ++layoutCount_;
}

}  // namespace orvalis::shell
