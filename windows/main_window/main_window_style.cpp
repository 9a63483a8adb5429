// Colours, fonts and the sizes the theme would otherwise impose on the main window's controls.
#include "windows/companion/window_style.h"

#include "windows/main_window/main_window.h"

namespace orvalis::main_window {

void MainWindow::ApplyStyle() { css_ = companion::AddWindowStyle(*this); }

}  // namespace orvalis::main_window
