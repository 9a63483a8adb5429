// Colours, fonts and the sizes the theme would otherwise impose on the main window's controls.
#include <gtkmm/stylecontext.h>

#include "windows/main_window/main_window.h"

namespace orvalis::main_window {

namespace {

// The theme gives combo boxes, buttons and progress bars minimum heights and widths larger
// than the window's design; these rules bring the controls to their design sizes.
constexpr char kStyle[] = R"css(
#InternetE { background-color: #B0FFFF; }
#InternetE .picture-button { padding: 0; min-height: 0; min-width: 0; background-image: none; }
#InternetE .picture-button:focus { outline: 2px solid #0c2547; outline-offset: -5px; }
#FindBar { background-color: #e8f8f8; border-top: 1px solid #7fb8bf; }
#FindBar button, #FindBar entry { min-height: 0; padding-top: 1px; padding-bottom: 1px; }
#InternetE .cyan { background-color: #00FFFF; }
#InternetE .light-cyan { background-color: #80FFFF; }
#InternetE .button-face { background-color: @theme_bg_color; }
#LblAdresa { font-family: "Liberation Sans"; font-size: 9.75pt; background-color: transparent; }
#txtAdresa entry, #txtAdresa button { min-height: 0; padding-top: 0; padding-bottom: 0; }
#txtAdresa entry { background-color: #E0E0E0; background-image: none; min-width: 0; border-top-right-radius: 0;
                   border-bottom-right-radius: 0; }
#txtAdresa button { padding-left: 1px; padding-right: 1px; min-width: 0; border-top-left-radius: 0;
                    border-bottom-left-radius: 0; border-left-width: 0; }
#CmdGO { font-family: "Liberation Sans"; font-size: 8.25pt; font-weight: bold; background-color: #C0FFFF;
         background-image: none; padding: 0; min-height: 0; min-width: 0; }
#btnStart, #btnStop { font-size: 8pt; padding: 0; min-height: 0; min-width: 0; }
#StatusBar { background-color: @theme_bg_color; }
#StatusBar .status-panel { border: 1px solid #a0a0a0; border-right-color: #ffffff; border-bottom-color: #ffffff;
                           margin: 2px 1px 1px 1px; padding: 0 3px; }
#StatusBar label { font-size: 9pt; min-height: 0; }
)css";

}  // namespace

void MainWindow::ApplyStyle() {
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(kStyle);
    Gtk::StyleContext::add_provider_for_screen(get_screen(), css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace orvalis::main_window
