#include "windows/main_window/main_layout.h"

#include <algorithm>

namespace orvalis::main_window {

namespace {

constexpr int kDesignPanel1Width = 6440;
// What the status row holds right of panel 1 in a narrow window: the two voice buttons (with
// the gap before them), the progress bar's place and the clock's text.
constexpr int kStatusRowRightRoom = 4300;
constexpr int kVoiceStartOffset = 40, kVoiceStopOffset = 760;  // from panel 1's right edge
constexpr int kToolbarGapBeforePreview = 60;

// The toolbar closes up proportionally when it would run under the activity picture: places
// and widths shrink together, a button never below its narrowest.
void FitToolbar(MainLayout& l) {
    const int first = kToolbarDesignLefts.front();
    const int designRight = kToolbarDesignLefts.back() + kToolbarButtonWidth;
    const int room = l.preview.left - kToolbarGapBeforePreview - first;
    const double scale = std::min(1.0, std::max(0.0, static_cast<double>(room) / (designRight - first)));
    for (std::size_t i = 0; i < kToolbarButtons; ++i) {
        TwipRect& b = l.toolbar[i];
        b.left = first + static_cast<int>((kToolbarDesignLefts[i] - first) * scale + 0.5);
        b.width = std::max(kToolbarButtonMinWidth, static_cast<int>(kToolbarButtonWidth * scale + 0.5));
    }
}

}  // namespace

void ApplyLayout(MainLayout& l, int w, int h, int screenLeft) {
    l.background.width = w;
    l.background.height = h;
    // At the design's widths the status row is the design's; a narrower window gives panel 1
    // less, so the voice buttons, the progress bar and the clock stay on the window, and the
    // clock panel fills the rest of the row whatever width it had kept.
    const bool narrow = w <= kLayoutMinWidth;
    l.panel1Width = std::clamp(w - 350 - kStatusRowRightRoom, 0, kDesignPanel1Width);

    l.browser.left = 45;
    l.browser.top = 1300;
    l.browser.width = std::max(0, w - 220);
    int height = l.browser.top + h - 3400;
    l.browser.height = height < 0 ? 0 : height;

    if (narrow || l.panel2Width < kClockPanelKeptWidth) l.panel2Width = std::max(0, w - 350 - l.panel1Width);

    l.openButton.left = l.browser.left + l.browser.width - l.openButton.width;
    l.addressBox.width = std::max(0, l.openButton.left - l.addressBox.left - 50);

    int browserBottom = l.browser.top + l.browser.height;
    int panel2Left = l.panel1Width;
    l.progressBar.left = panel2Left + l.panel2Width - 2500;
    l.progressBar.top = browserBottom - 20;

    l.voiceStart.top = browserBottom - 20;
    l.voiceStop.top = browserBottom - 20;
    l.voiceStart.left = l.panel1Width + kVoiceStartOffset;
    l.voiceStop.left = l.panel1Width + kVoiceStopOffset;

    if (screenLeft + w > l.alarmButton.left + l.alarmButton.width)
        l.preview.left = l.browser.left + l.browser.width - l.preview.width - 230;
    FitToolbar(l);
}

}  // namespace orvalis::main_window
