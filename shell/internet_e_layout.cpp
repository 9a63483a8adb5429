// The main window's controls follow its size.
#include <gdkmm/window.h>

#include <algorithm>

#include "platform/twips.h"
#include "shell/internet_e.h"

namespace orvalis::shell {

using platform::PixelsToTwips;

void InternetE::Form_Resize() { canvas_.queue_resize(); }

void InternetE::Form_Resize(int clientWidth, int clientHeight) {
    // Runs inside the client area's allocation, with the client size that is being given out,
    // so every control gets its place for exactly this size in the same pass. The layout
    // counts the window's outer size, frame and title bar included: the frame's share is what
    // the window manager draws around the client area now, and the left edge is the frame's.
    int frameWidth = 0, frameHeight = 0, left = 0;
    if (auto gdk = get_window()) {
        Gdk::Rectangle frame;
        gdk->get_frame_extents(frame);
        frameWidth = std::max(0, frame.get_width() - gdk->get_width());
        frameHeight = std::max(0, frame.get_height() - gdk->get_height());
        left = frame.get_x();
    } else {
        int top = 0;
        get_position(left, top);
    }
    int width = clientWidth + frameWidth, height = clientHeight + frameHeight;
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
    Place(findBar_, FindBarPlace(layout_));
    ++layoutCount_;
}

}  // namespace orvalis::shell
