/*
 * Gives the program's windows their look from one block of GTK CSS, held as text in this header
 * and parsed anew at each AddWindowStyle call. The call hooks a provider with the whole sheet to
 * the window's screen, not to the window alone, so widget names are what keeps one window's rules
 * away from another's. With two windows open the same sheet is in force twice, which changes
 * nothing on the screen, and taking one copy off leaves the other working. The caller has to keep
 * the returned provider, since removing the sheet needs that very object.
 */
#pragma once
// The program's one stylesheet: the main window's and every companion window's colours,
// fonts, and the design sizes the theme would otherwise exceed (it gives buttons, entries,
// check boxes and progress bars larger minimum sizes than their places). Each window's rules
// are written against its widget name, so the sheet can be in force for all of them at once.
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

namespace orvalis::companion {

// Selectors with # match a widget's name, so renaming a widget without its rule drops the style
// with no error. A button's background-color needs background-image: none beside it, as a theme's
// gradient would be painted over the colour. Order counts between rules of equal weight: :active
// stands after :hover because a pressed button is normally hovered too, and the download manager's
// padding of 0 4px wins over the shared padding of 0 only by coming later. Sizes in pt follow the
// screen's resolution: 8.25pt is 8.25 * 96 / 72 = 11 pixels at 96 dpi.
inline constexpr char kWindowStyle[] = R"css(
/* Flat push buttons at their design sizes, in the design's font. */
#frmSetings button, #frmDownloader button, #frmFavorite button, #frmPodsjetnik button, #frmGotovo button,
#frmAbout button, #frmTeachVoice button, #InternetE .picture-button, #CmdGO {
    background-image: none; padding: 0; min-height: 0; min-width: 0; }
#frmSetings button, #frmDownloader button, #frmFavorite button, #frmPodsjetnik button, #frmGotovo button,
#frmAbout button, #frmTeachVoice button, #CmdGO { font-family: "Liberation Sans"; font-size: 8.25pt; }

/* The main window. */
#InternetE { background-color: #B0FFFF; }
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
#CmdGO { font-weight: bold; background-color: #C0FFFF; }
#btnStart, #btnStop { font-size: 8pt; padding: 0; min-height: 0; min-width: 0; }
#StatusBar { background-color: @theme_bg_color; }
#StatusBar .status-panel { border: 1px solid #a0a0a0; border-right-color: #ffffff; border-bottom-color: #ffffff;
                           margin: 2px 1px 1px 1px; padding: 0 3px; }
#StatusBar label { font-size: 9pt; min-height: 0; }

/* Options. The "html" box is 13 pixels high: the indicator with its border must fit. The
   greyed tick (value 2) is the theme's own tick, drawn grey. */
#frmSetings, #frmSetings .dialog-vbox, #frmSetings frame { background-color: #C0FFFF; }
#frmSetings label, #frmSetings entry { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmSetings frame > label { padding: 0 2px; }
#frmSetings frame > border { border: 1px solid #A0B0B0; border-radius: 0; }
#frmSetings button { background-color: #00FFFF; border-radius: 0; }
#frmSetings button:hover { background-color: #60FFFF; }
#frmSetings button:active { background-color: #00D0D0; }
#TextMoja { background-color: #E0E0E0; background-image: none; min-height: 0; padding-top: 0; padding-bottom: 0;
            border-radius: 0; }
#frmSetings checkbutton, #frmSetings radiobutton { padding: 0; min-height: 0; }
#frmSetings check, #frmSetings radio { min-width: 11px; min-height: 11px; margin: 0 4px 0 0; }
#frmSetings check:indeterminate { -gtk-icon-source: -gtk-recolor(url("resource:///org/gtk/libgtk/theme/Adwaita/assets/check-symbolic.svg"));
                                  color: #808080; background-image: none; background-color: #D8D8D8; }

/* Teach my voice: the options window's colours; the word to say large. */
#frmTeachVoice, #frmTeachVoice .dialog-vbox { background-color: #C0FFFF; }
#frmTeachVoice label { font-family: "Liberation Sans"; font-size: 9pt; }
#frmTeachVoice #lblPrompt { font-size: 15pt; font-weight: bold; }
#frmTeachVoice button { background-color: #00FFFF; border-radius: 0; }
#frmTeachVoice button:hover { background-color: #60FFFF; }
#frmTeachVoice button:active { background-color: #00D0D0; }
#frmTeachVoice button:disabled { background-color: #B0D8D8; }
#frmTeachVoice progressbar trough, #frmTeachVoice progressbar progress { min-height: 13px; }

/* The download manager: cyan window, frames and labels; the text boxes and labels at their
   design heights. */
#frmDownloader, #frmDownloader #canvas, #frmDownloader #below { background-color: #00FFFF; }
#frmDownloader label, #frmDownloader entry, #frmDownloader frame > label {
    font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmDownloader label { background-color: transparent; min-height: 0; }
#frmDownloader entry { min-height: 0; padding-top: 0; padding-bottom: 0; }
#frmDownloader frame > border { border-color: #008080; }
#frmDownloader button { background-color: #C0FFFF; padding: 0 4px; }
#frmDownloader button:hover { background-color: #D8FFFF; }
#frmDownloader button:active { background-color: #A0F0F0; }
#frmDownloader #lblReason { color: #800000; }
#frmDownloader .download-row { background-color: #E0FFFF; border-bottom: 1px solid #008080; }
#frmDownloader .download-name { font-weight: bold; }
#frmDownloader progressbar trough, #frmDownloader progressbar progress { min-height: 8px; }

/* Favorites. */
#frmFavorite, #frmFavoriteCanvas { background-color: #C0FFFF; }
#frmFavorite frame > label { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmFavorite frame > border { border-color: #80A0A0; }
#frmFavorite button { background-color: #00FFFF; }
#frmFavorite button:hover { background-color: #40FFFF; }
#frmFavorite button:active { background-color: #00D8D8; }
#txtStrZaSacuvat { font-family: "Liberation Sans"; font-size: 9.75pt; background-color: #E0E0E0;
                   background-image: none; min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }
#lstStranice treeview.view { font-family: "Liberation Sans"; font-size: 9.75pt; background-color: #E0E0E0; }
#lstStranice treeview.view:selected { background-color: #3875D7; color: #FFFFFF; }

/* The reminder. */
#frmPodsjetnik, #frmPodsjetnikCanvas { background-color: #C0FFFF; }
#frmPodsjetnik label { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmPodsjetnik frame > border { border-color: #80A0A0; }
#frmPodsjetnik entry { font-family: "Liberation Sans"; font-size: 9.75pt; background-color: #E0E0E0;
                       background-image: none; min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }
#frmPodsjetnik button { background-color: #00FFFF; }
#frmPodsjetnik button:hover { background-color: #40FFFF; }
#frmPodsjetnik button:active { background-color: #00D8D8; }
#frmPodsjetnik button:disabled { background-color: #A0E0E0; }

/* The alarm: bold on light red. */
#frmGotovo, #frmGotovoCanvas { background-color: #FFC0C0; }
#lblAlarm { font-family: "Liberation Sans"; font-size: 12pt; font-weight: bold; background-color: #FFC0C0; color: #000000; }
#frmGotovo button { background-color: #FF8080; }
#frmGotovo button:hover { background-color: #FF9090; }
#frmGotovo button:active { background-color: #E06060; }

/* About. */
#frmAbout, #frmAboutCanvas { background-color: #C0FFFF; }
#frmAbout label { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmAboutCanvas > label { color: #000000; background-color: #C0FFFF; }
#picIcon { background-color: #80FFFF; border: 2px inset #80A0A0; }
#frmAbout button { background-color: #80FFFF; }
#frmAbout button:hover { background-color: #A0FFFF; }
#frmAbout button:active { background-color: #60E0E0; }
)css";

// The sheet, put in force on `window`'s screen for as long as the returned provider is not
// removed (each window removes its own when it goes; the rules of the others stay).
inline Glib::RefPtr<Gtk::CssProvider> AddWindowStyle(Gtk::Window& window) {
    // Each call makes a provider of its own. With a shared one, the first window to remove it
    // would take the rules away from the windows still open; with separate ones, a removal touches
    // just the caller's copy. The price is that the text is parsed once per call.
    auto provider = Gtk::CssProvider::create();
    // Parsing comes before the provider is attached. gtkmm reports a CSS error by throwing a
    // Glib::Error, so with a broken sheet the function ends here and nothing is left on the screen
    // that would need removing. A slip in the text therefore shows when the sheet is loaded, not
    // when the program is built.
    provider->load_from_data(kWindowStyle);
    // Application priority (600) ranks above the theme (200) and the desktop's settings (400), so
    // these rules win even where the theme's selector is more specific; that is what lets
    // min-height: 0 undo a theme's minimum. The user's own gtk.css (800) still ranks higher. The
    // screen is the one the window is on at this moment, and a later removal must name the same
    // one.
    Gtk::StyleContext::add_provider_for_screen(window.get_screen(), provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference, so letting the returned pointer go does not take the
    // sheet off; it only loses the handle that remove_provider_for_screen needs.
    return provider;
}

}  // namespace orvalis::companion
