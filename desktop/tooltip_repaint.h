#pragma once
// A tooltip that goes away leaves the windows under it to be drawn again. While a modal window
// holds the pointer, the main window's page is not always drawn again by itself there, and a
// tooltip-shaped box of stale pixels would stay over it until something else redrew the page.
namespace orvalis::desktop {

// From now on, every tooltip that leaves the screen has the program's shown windows drawn
// anew. Safe to call more than once.
void RepaintUnderTooltips();

}  // namespace orvalis::desktop
