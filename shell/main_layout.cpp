/*
 * Recomputes control places in twips from the window's outer size, changing the layout in place.
 * The browser area is set first, since the button, address box, progress bar and preview are
 * placed from its edges.
 */
#include "shell/main_layout.h"

namespace orvalis::shell {

void ApplyLayout(MainLayout& l, int w, int h, int screenLeft) {
    l.imgPozadina.width = w;
    l.imgPozadina.height = h;
    // Up to this width only the picture follows; everything else keeps its last values.
    if (w <= kLayoutMinWidth) return;

    l.browser.left = 45;
    l.browser.top = 1300;
    l.browser.width = w - 220;
    // Comes to h - 2100, so h = 2000 gives -100, stored as 0.
    int height = l.browser.top + h - 3400;
    l.browser.height = height < 0 ? 0 : height;

    if (l.panel2Width < kClockPanelKeptWidth) l.panel2Width = w - 350 - l.panel1Width;

    l.cmdGO.left = l.browser.left + l.browser.width - l.cmdGO.width;
    l.txtAdresa.width = l.cmdGO.left - l.txtAdresa.left - 50;

    int browserBottom = l.browser.top + l.browser.height;
    int panel2Left = l.panel1Width;
    l.progressBar.left = panel2Left + l.panel2Width - 2500;
    l.progressBar.top = browserBottom - 20;

    l.btnStart.top = browserBottom - 20;
    l.btnStop.top = browserBottom - 20;

    if (screenLeft + w > l.cmdAlarm.left + l.cmdAlarm.width)
        l.preview.left = l.browser.left + l.browser.width - l.preview.width - 230;
}

}  // namespace orvalis::shell
