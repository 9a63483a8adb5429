// The real main window follows its size: controls in their places in pixels, twips / 15.
#include <gtest/gtest.h>

#include "desktop/twips.h"
#include "support/gtk_environment.h"
#include "desktop.h"
#include "window_fixture.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using desktop::TwipsToPixels;
using main_window::TwipRect;

// Resizes the window to `width` x `height` pixels and waits until the layout has run for it
// and the controls have been given their new places.
void ResizeTo(WindowUnderTest& t, int width, int height) {
    t.window->resize(width, height);
    // (GTK gives a widget of no height one pixel.)
    auto placed = [&] {
        const auto& l = t.window->Layout();
        auto b = t.browser->Widget().get_allocation();
        auto bar = t.window->statusBar_.get_allocation();
        return !t.window->BrowserSettling() && t.window->get_allocated_width() == width &&
               t.window->get_allocated_height() == height &&
               l.background.width == width * 15 && b.get_x() == TwipsToPixels(l.browser.left) &&
               b.get_width() == TwipsToPixels(l.browser.width) && b.get_height() == std::max(1, TwipsToPixels(l.browser.height)) &&
               bar.get_y() + bar.get_height() == height && bar.get_width() == width;
    };
    ASSERT_TRUE(RunUntil(placed, 10000)) << width << " x " << height << " got " << t.window->get_allocated_width()
                                         << " x " << t.window->get_allocated_height() << " browser "
                                         << t.browser->Widget().get_allocated_height();
    DrainMainLoop();
}

void ExpectPlaced(Gtk::Widget& w, const TwipRect& r, const char* name) {
    auto a = w.get_allocation();
    EXPECT_EQ(a.get_x(), TwipsToPixels(r.left)) << name;
    EXPECT_EQ(a.get_y(), TwipsToPixels(r.top)) << name;
    EXPECT_EQ(a.get_width(), TwipsToPixels(r.width)) << name;
    EXPECT_EQ(a.get_height(), TwipsToPixels(r.height)) << name;
}

TEST(Layout, OpensAtDesignSizeWithEveryControlInPlace) {
    WindowUnderTest t;
    t.Show();
    auto& w = *t.window;
    // The page area's settling pass gives it one pixel less for a moment; then it has its place.
    ASSERT_TRUE(RunUntil([&] {
        return !w.BrowserSettling() && t.browser->Widget().get_allocated_height() == TwipsToPixels(w.Layout().browser.height);
    }, 5000));
    EXPECT_EQ(w.get_allocated_width(), 802);   // 12030 twips
    EXPECT_EQ(w.get_allocated_height(), 588);  // 8820 twips
    ExpectPlaced(w.backButton_, {60, 180, 765, 555}, "CmdBack");
    ExpectPlaced(w.aboutButton_, {9990, 180, 765, 555}, "cmdAbout");
    // The label is as wide as its text needs (a pixel more than its design width here).
    EXPECT_EQ(w.addressLabel_.get_allocation().get_x(), 8);
    EXPECT_EQ(w.addressLabel_.get_allocation().get_y(), 62);
    // Laid out for the first size: 12030 x 8820 with no frame around it here.
    ExpectPlaced(t.browser->Widget(), {45, 1300, 12030 - 220, 8820 - 2100}, "Browser");
    ExpectPlaced(w.openButton_, {12030 - 1180, 900, 1005, 360}, "CmdGO");
    ExpectPlaced(w.addressBox_, {930, 900, 12030 - 2160, 315}, "txtAdresa");
    ExpectPlaced(w.voiceStartButton_, {6480, 8820 - 820, 675, 285}, "btnStart");
    ExpectPlaced(w.activityPicture_, {12030 - 1050, 210, 645, 1275}, "Preview");
    w.progressBar_.show();
    ASSERT_TRUE(RunUntil([&] { return w.progressBar_.get_allocated_width() > 1; }));
    ExpectPlaced(w.progressBar_, w.Layout().progressBar, "ProgressBar");
    auto bar = w.statusBar_.get_allocation();
    EXPECT_EQ(bar.get_y() + bar.get_height(), 588);  // docked to the bottom edge
    EXPECT_EQ(bar.get_width(), 802);
    EXPECT_EQ(bar.get_height(), 23);
    EXPECT_EQ(w.statusBar_.PanelWidth(2), 12030 - 350 - 6440);
}

TEST(Layout, ResizeFollowsTheStepsDownToTheWindowsMinimum) {
    WindowUnderTest t;
    t.Show();
    auto& w = *t.window;
    ResizeTo(t, 810, 622);  // 12150 x 9330
    ExpectPlaced(t.browser->Widget(), {45, 1300, 11930, 7230}, "Browser");
    EXPECT_EQ(w.Layout().openButton.left, 10970);
    EXPECT_EQ(w.Layout().addressBox.width, 9990);
    EXPECT_EQ(w.Layout().progressBar.top, 8510);
    EXPECT_EQ(w.Layout().voiceStop.top, 8510);
    EXPECT_EQ(w.Layout().preview.left, 11100);
    ExpectPlaced(w.openButton_, {10970, 900, 1005, 360}, "CmdGO");
    ExpectPlaced(w.voiceStopButton_, {7200, 8510, 675, 285}, "btnStop");
    EXPECT_EQ(w.statusBar_.PanelWidth(2), 12150 - 350 - 6440);
    EXPECT_EQ(w.statusBar_.get_allocation().get_y() + 23, 622);

    ResizeTo(t, 700, 500);  // 10500: narrower than the design, the same steps
    EXPECT_EQ(w.Layout().background, (TwipRect{-60, -30, 10500, 7500}));
    ExpectPlaced(t.browser->Widget(), {45, 1300, 10280, 5400}, "Browser");
    ExpectPlaced(w.openButton_, {10500 - 1180, 900, 1005, 360}, "CmdGO");
    ExpectPlaced(w.aboutButton_, w.Layout().toolbar.back(), "cmdAbout");
    EXPECT_LE(w.aboutButton_.get_allocation().get_x() + w.aboutButton_.get_allocation().get_width(),
              w.activityPicture_.get_allocation().get_x());
    EXPECT_EQ(w.statusBar_.get_allocation().get_width(), 700);  // the status bar follows
    EXPECT_EQ(w.statusBar_.PanelWidth(1), 10500 - 350 - 4300);

    ResizeTo(t, 1206, 600);  // 18090: the clock panel reaches 11300 ...
    EXPECT_EQ(w.statusBar_.PanelWidth(2), 11300);
    ResizeTo(t, 800, 600);  // ... and keeps it
    EXPECT_EQ(w.statusBar_.PanelWidth(2), 11300);
    EXPECT_EQ(w.Layout().progressBar.left, 6440 + 11300 - 2500);

    // Smaller than its minimum the window does not get.
    w.resize(300, 130);
    ASSERT_TRUE(RunUntil([&] {
        return w.get_allocated_width() == main_window::kMinClientWidthPx && w.get_allocated_height() == main_window::kMinClientHeightPx;
    }, 10000)) << w.get_allocated_width() << " x " << w.get_allocated_height();
    ResizeTo(t, main_window::kMinClientWidthPx, main_window::kMinClientHeightPx);
    EXPECT_EQ(w.Layout().browser.height, main_window::kMinClientHeightPx * 15 - 2100);
    ExpectPlaced(w.aboutButton_, w.Layout().toolbar.back(), "cmdAbout at the minimum");
}

TEST(Layout, ActivityPictureStaysWhenTheWindowStandsFarLeft) {
    WindowUnderTest t;
    t.Show();
    auto& w = *t.window;
    int designLeft = w.Layout().preview.left;
    w.move(-300, 100);
    ASSERT_TRUE(RunUntil([&] {
        int x = 0, y = 0;
        w.get_window()->get_root_origin(x, y);
        return x == -300;
    }, 5000));
    ResizeTo(t, 760, 600);  // left + W = -4500 + 11400 = 6900, not more than 8235
    EXPECT_EQ(w.Layout().preview.left, designLeft);
    w.move(0, 100);
    ASSERT_TRUE(RunUntil([&] {
        int x = 1, y = 0;
        w.get_window()->get_root_origin(x, y);
        return x == 0;
    }, 5000));
    ResizeTo(t, 770, 600);
    EXPECT_EQ(w.Layout().preview.left, 770 * 15 - 1050);
}

// Where the clock's text is drawn, in the window's coordinates: [left, right).
std::pair<int, int> ClockTextExtent(main_window::MainWindow& w) {
    Gtk::Label& clock = w.statusBar_.PanelLabel(2);
    int lx = 0, ly = 0;
    clock.get_layout_offsets(lx, ly);  // in the label's window, the status bar's parent
    int bx = 0, by = 0;
    clock.translate_coordinates(w, 0, 0, bx, by);
    Pango::Rectangle ink, logical;
    clock.get_layout()->get_pixel_extents(ink, logical);
    auto a = clock.get_allocation();
    int left = bx + (lx - a.get_x()) + logical.get_x();
    return {left, left + logical.get_width()};
}

// The time (or the date) stands at the clock panel's right end, clear of the voice buttons
// that lie over the panel's left end, at every width.
TEST(Layout, TheClockIsNotUnderTheVoiceButtons) {
    for (const char* moja : {"x\r\nTrue\r\n 0 \r\n", "x\r\nFalse\r\n 0 \r\n"}) {
        WindowUnderTest t(ProgramFiles{{"Moja.ini", moja}});
        t.Show();
        for (auto [width, height] : {std::pair{802, 588}, {810, 622}, {1000, 700}, {1206, 600}, {700, 500}}) {
            ResizeTo(t, width, height);
            auto& w = *t.window;
            ASSERT_FALSE(w.statusBar_.PanelText(2).empty());
            auto [left, right] = ClockTextExtent(w);
            auto stop = w.voiceStopButton_.get_allocation();
            EXPECT_GE(left, stop.get_x() + stop.get_width()) << width << " " << moja;
            EXPECT_LE(right, width) << width;
        }
    }
}

// While a page loads the progress bar is at its place after every resize, drawn there; a
// status text longer than its panel is shortened and leaves the clock panel where it was.
TEST(Layout, ProgressBarFollowsResizesAndLongStatusTextsStayInTheirPanel) {
    WindowUnderTest t;
    t.Show();
    auto& w = *t.window;
    t.browser->events->OnDownloadBegin();
    t.browser->events->OnProgressChange(500000, 1000000);
    for (auto [width, height] : {std::pair{810, 622}, {1000, 700}, {900, 640}, {700, 500}, {802, 588}}) {
        ResizeTo(t, width, height);
        ASSERT_TRUE(RunUntil([&] { return w.progressBar_.get_mapped() && w.progressBar_.get_allocated_width() > 1; }, 5000))
            << width;
        ExpectPlaced(w.progressBar_, w.Layout().progressBar, "ProgressBar");
        // What the screen shows there is the bar, where it lies inside the window (a narrow
        // window keeps the places of the last wider one), once the frame after the resize is
        // on the screen (a loaded machine may draw it a little later). The bar's place and the
        // screen are read together each time, so a frame drawn for a size the window has
        // already left is never compared with the new place.
        const auto placed = w.progressBar_.get_allocation();
        if (placed.get_y() >= height || placed.get_x() >= width) continue;
        std::pair<int, int> corner{-1, -1};
        RunUntilLookingEvery(100, [&] {
            auto a = w.progressBar_.get_allocation();
            auto shot = ClientAreaOnScreen(w);
            if (a.get_y() >= shot->get_height() || a.get_x() >= shot->get_width()) return false;
            const guint8* px = shot->get_pixels() + a.get_y() * shot->get_rowstride() + a.get_x() * shot->get_n_channels();
            corner = {px[0], px[1]};
            return corner == std::pair<int, int>{0x8c, 0x8c};
        }, 3000);
        EXPECT_EQ(corner.first, 0x8c) << width;  // the bar's grey border, not the window's background
        EXPECT_EQ(corner.second, 0x8c) << width;
    }
    auto clockBefore = w.statusBar_.PanelLabel(2).get_allocation();
    std::string longText = "Opening: http://example.org/" + std::string(400, 'x');
    // The new text is laid out when the label is given its place again.
    int placed = 0;
    sigc::connection allocated =
        w.statusBar_.PanelLabel(1).signal_size_allocate().connect([&](Gtk::Allocation&) { ++placed; });
    w.statusBar_.SetPanelText(1, longText);
    ASSERT_TRUE(RunUntil([&] { return placed > 0; }, 5000)) << "the long text was never laid out";
    allocated.disconnect();
    EXPECT_EQ(w.statusBar_.PanelLabel(2).get_allocation().get_x(), clockBefore.get_x());
    EXPECT_LE(w.statusBar_.PanelLabel(1).get_allocated_width(), TwipsToPixels(6440));
    EXPECT_TRUE(w.statusBar_.PanelLabel(1).get_layout()->is_ellipsized());
}

}  // namespace
}  // namespace orvalis::testing
