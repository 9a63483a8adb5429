// The main window's controls follow its size.
#include <gdkmm/window.h>
#include <glibmm/main.h>

#include <algorithm>

#include "desktop/twips.h"
#include "windows/main_window/main_window.h"

namespace orvalis::main_window {

using desktop::PixelsToTwips;

void MainWindow::LayOut() { canvas_.queue_resize(); }

bool MainWindow::NudgeBrowser() {
    nudgeBrowser_ = true;
    canvas_.queue_resize();
    endNudge_ = Glib::signal_timeout().connect(
        [this] {
            nudgeBrowser_ = false;
            canvas_.queue_resize();
            return false;
        },
        50);
    return false;
}

void MainWindow::LayOut(int clientWidth, int clientHeight) {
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

    Place(background_, layout_.background);
    if (!(layout_.browser == placedBrowser_)) {
        placedBrowser_ = layout_.browser;
        // The engine can keep drawing a page at its previous size after a quick run of size
        // changes (maximise, restore) until it is given one more: once the sizes have settled,
        // it gets one pixel less for one pass and then its place again.
        settleBrowser_.disconnect();
        settleBrowser_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &MainWindow::NudgeBrowser), 300);
    }
    TwipRect browserPlace = layout_.browser;
    if (nudgeBrowser_) browserPlace.height = std::max(0, browserPlace.height - 15);
    Place(browser_->Widget(), browserPlace);
    if (statusBar_.PanelWidth(1) != layout_.panel1Width) statusBar_.SetPanelWidth(1, layout_.panel1Width);
    statusBar_.SetPanelWidth(2, layout_.panel2Width);
    for (std::size_t i = 0; i < kToolbarButtons; ++i) Place(*toolbar_[i], layout_.toolbar[i]);
    Place(openButton_, layout_.openButton);
    Place(addressBox_, layout_.addressBox);
    Place(progressBar_, layout_.progressBar);
    Place(voiceStartButton_, layout_.voiceStart);
    Place(voiceStopButton_, layout_.voiceStop);
    Place(activityPicture_, layout_.preview);
    Place(findBar_, FindBarPlace(layout_));
    ++layoutCount_;
}

}  // namespace orvalis::main_window
