#pragma once
// How the main window's controls follow its size. Pure arithmetic in twips, so the rules can
// be checked without a screen; the window applies the result to its widgets.
#include <array>
#include <cstddef>

namespace orvalis::main_window {

struct TwipRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipRect&) const = default;
};

// The twelve picture buttons of the toolbar, left to right: Back, Forward, Refresh, Home, Stop,
// My Page, Favorites, Options, Alarm, Download manager, Save Page, About.
inline constexpr std::size_t kToolbarButtons = 12;
inline constexpr std::array<int, kToolbarButtons> kToolbarDesignLefts{60,   877,  1694, 2511, 3330, 4560,
                                                                       5400, 6630, 7470, 8310, 9150, 9990};
inline constexpr int kToolbarTop = 180, kToolbarButtonWidth = 765, kToolbarButtonHeight = 555;

constexpr std::array<TwipRect, kToolbarButtons> DesignToolbar() {
    std::array<TwipRect, kToolbarButtons> places{};
    for (std::size_t i = 0; i < kToolbarButtons; ++i)
        places[i] = {kToolbarDesignLefts[i], kToolbarTop, kToolbarButtonWidth, kToolbarButtonHeight};
    return places;
}

// The controls the layout reads or moves, with their design places.
struct MainLayout {
    TwipRect background{-60, -30, 7785, 5640};
    TwipRect browser{150, 1230, 10455, 6225};
    TwipRect openButton{9540, 900, 1005, 360};
    TwipRect addressBox{930, 900, 8595, 315};
    TwipRect progressBar{7020, 7500, 1365, 315};
    TwipRect voiceStart{6480, 8520, 675, 285};
    TwipRect voiceStop{7200, 8520, 675, 285};
    TwipRect preview{10860, 210, 645, 1275};
    TwipRect alarmButton{7470, 180, 765, 555};
    std::array<TwipRect, kToolbarButtons> toolbar = DesignToolbar();
    int panel1Width = 6440;  // status bar panel 1
    int panel2Width = 0;     // status bar panel 2; its left edge is panel 1's width
};

// Above this width the window is laid out exactly by its design steps; at this width and
// below, the same steps go on, and the status row makes room as the window narrows.
inline constexpr int kLayoutMinWidth = 11300;
// The clock panel keeps any width from this on (while the window is wider than the above).
inline constexpr int kClockPanelKeptWidth = 11300;
// The room the window keeps above and below the browser.
inline constexpr int kBrowserVerticalMargin = 2100;
// The narrowest a toolbar button gets when the toolbar closes up: its 32-pixel picture and a
// little frame.
inline constexpr int kToolbarButtonMinWidth = 540;
// The smallest client area at which every control stays on the window and the page keeps a
// useful size (pixels). The window cannot be made smaller.
inline constexpr int kMinClientWidthPx = 600, kMinClientHeightPx = 400;

// One layout for the window's outer width `w`, outer height `h` and screen left edge
// `screenLeft` (all twips). A window lower than 2100 twips would give the browser a negative
// height: the browser is then 0 high, and what is placed from its bottom edge follows that.
void ApplyLayout(MainLayout& layout, int w, int h, int screenLeft);

// The find bar: over the bottom edge of the browser, as wide as it, 28 pixels high.
inline TwipRect FindBarPlace(const MainLayout& l) {
    constexpr int kHeight = 28 * 15;
    return {l.browser.left, l.browser.top + l.browser.height - kHeight, l.browser.width, kHeight};
}

}  // namespace orvalis::main_window
