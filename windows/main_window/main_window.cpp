#include "windows/main_window/main_window.h"

#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "desktop/focus_chain.h"
#include "desktop/tooltip_repaint.h"
#include "core/folder_lookup.h"
#include "desktop/twips.h"
#include "windows/main_window/progress_text.h"
#include "windows/main_window/vrati_str_do.h"

namespace orvalis::main_window {

using platform::TwipsToPixels;

namespace {

// Client area at design size: 12030 x 8820 twips, placed at 1230, 2175 on the screen.
constexpr int kClientWidth = 12030, kClientHeight = 8820;
constexpr int kScreenLeft = 1230, kScreenTop = 2175;
constexpr int kStatusBarHeight = 345;

}  // namespace

InternetE::InternetE(StartupContext context, std::unique_ptr<platform::BrowserControl> browser)
    : Podsjetnik(*this, context.reminderMinuteMs),
      context_(std::move(context)),
      browser_(std::move(browser)),
      canvas_(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight)) {
    platform::RepaintUnderTooltips();
    BuildControls();
    ApplyStyle();
    ConnectHandlers();
    SetFocusOrder();
    browser_->SetEvents(this);
    Form_Load();
}

InternetE::~InternetE() {
    pendingOpen_.disconnect();
    settleBrowser_.disconnect();
    endNudge_.disconnect();
    browser_->SetEvents(nullptr);
    // The browser's page area leaves the canvas before the control that owns it goes.
    canvas_.remove(browser_->Widget());
    Gtk::StyleContext::remove_provider_for_screen(get_screen(), css_);
}

Gtk::Entry& InternetE::AddressEntry() { return txtAdresa.Entry(); }

void InternetE::Place(Gtk::Widget& widget, const TwipRect& r) {
    canvas_.Place(widget, TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
                  TwipsToPixels(r.height));
}

void InternetE::PlacePictureButton(Gtk::Button& button, const char* name, const char* picture,
                                   const char* tooltip, std::size_t index, bool lightCyan) {
    button.set_name(name);
    button.get_style_context()->add_class("picture-button");
    button.get_style_context()->add_class(lightCyan ? "light-cyan" : "cyan");
    button.set_tooltip_text(tooltip);
    // A picture button is spoken by the words of its tooltip.
    button.get_accessible()->set_name(tooltip);
    std::string file = platform::FindInFolderIgnoringCase(context_.programFolder, picture);
    auto* image = Gtk::manage(new Gtk::Image());
    if (!file.empty()) image->set(file);
    button.set_image(*image);
    button.set_always_show_image(true);
    button.set_focus_on_click(false);
    toolbar_[index] = &button;
    Place(button, layout_.toolbar[index]);
}

void InternetE::BuildControls() {
    set_name("InternetE");
    set_title(kWindowTitle);
    set_resizable(true);
    set_default_size(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    move(TwipsToPixels(kScreenLeft), TwipsToPixels(kScreenTop));
    std::string icon = platform::FindInFolderIgnoringCase(context_.programFolder, "Orvalis.png");
    if (!icon.empty()) {
        try {
            set_icon_from_file(icon);
        } catch (const Glib::Error&) {
        }
    }
    add(canvas_);
    canvas_.set_name("canvas");
    // Smaller than this, the controls no longer fit beside each other: the window stops there.
    canvas_.set_size_request(kMinClientWidthPx, kMinClientHeightPx);

    // Added in drawing order: the background first, so that everything lies over it.
    imgPozadina.set_name("imgPozadina");
    imgPozadina.SetFile(platform::FindInFolderIgnoringCase(context_.programFolder, "Pozadina.png"));
    Place(imgPozadina, layout_.imgPozadina);

    // Left to right, in the layout's toolbar order.
    PlacePictureButton(CmdBack, "CmdBack", "back.png", "Back (Back)", 0, false);
    PlacePictureButton(CmdNaprijed, "CmdNaprijed", "forward.png", "Forward (Forward)", 1, false);
    PlacePictureButton(CmdRefresh, "CmdRefresh", "refresh.png", "Refresh (Refresh)", 2, false);
    PlacePictureButton(CmdHome, "CmdHome", "home.png", "Home (Home)", 3, false);
    PlacePictureButton(Command1, "Command1", "stop.png", "Stop (Stop)", 4, true);
    PlacePictureButton(cmdMy, "cmdMy", "mypage.png", "My Page (My)", 5, false);
    PlacePictureButton(cmdOmiljene, "cmdOmiljene", "favorites.png", "Favorites (Favorite)", 6, false);
    PlacePictureButton(cmdOpcije, "cmdOpcije", "options.png", "Options (Options)", 7, false);
    PlacePictureButton(cmdAlarm, "cmdAlarm", "alarm.png", "Alarm (Alarm)", 8, false);
    PlacePictureButton(cmdDownloader, "cmdDownloader", "download.png", "Download manager (Download)", 9, false);
    PlacePictureButton(cmdSacuvajStranicu, "cmdSacuvajStranicu", "savepage.png", "Save Page (Save)", 10, true);
    PlacePictureButton(cmdAbout, "cmdAbout", "about.png", "About (About)", 11, false);

    Preview.set_name("Preview");
    Preview.get_accessible()->set_name("Activity picture");
    Place(Preview, layout_.preview);

    LblAdresa.set_name("LblAdresa");
    LblAdresa.set_text("Address:");
    LblAdresa.set_xalign(0.0f);
    Place(LblAdresa, {120, 930, 765, 315});

    txtAdresa.set_name("txtAdresa");
    AddressEntry().set_name("txtAdresaEdit");
    AddressEntry().set_activates_default(true);
    txtAdresa.get_accessible()->set_name("Address:");
    AddressEntry().get_accessible()->set_name("Address:");
    LblAdresa.set_mnemonic_widget(AddressEntry());
    Place(txtAdresa, layout_.txtAdresa);

    CmdGO.set_name("CmdGO");
    CmdGO.set_label("Open");
    CmdGO.set_tooltip_text("Open (open)");
    CmdGO.get_accessible()->set_name("Open (open)");
    CmdGO.set_can_default(true);
    Place(CmdGO, layout_.cmdGO);

    browser_->Widget().set_name("Browser");
    Place(browser_->Widget(), layout_.browser);

    // The status bar before the progress bar and the voice buttons, which lie over its row.
    layout_.panel2Width = kClientWidth - layout_.panel1Width;
    StatusBar.SetPanelWidth(1, layout_.panel1Width);
    StatusBar.SetPanelWidth(2, layout_.panel2Width);
    Place(StatusBar, {0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight});
    canvas_.DockBottom(StatusBar, TwipsToPixels(kStatusBarHeight));
    canvas_.SetLayout([this](int width, int height) { Form_Resize(width, height); });

    ProgressBar.set_name("ProgressBar");
    ProgressBar.get_accessible()->set_name("Page load progress");
    Place(ProgressBar, layout_.progressBar);

    btnStart.set_name("btnStart");
    btnStart.set_label("Start");
    btnStart.set_tooltip_text("Start voice commands");
    Place(btnStart, layout_.btnStart);
    btnStop.set_name("btnStop");
    btnStop.set_label("Stop");
    btnStop.set_tooltip_text("Stop voice commands");
    Place(btnStop, layout_.btnStop);

    // The find bar lies over the page's bottom edge while it is used (see Form_Resize).
    findBar_.set_no_show_all(true);
    findBar_.onFind = [this](const std::string& text, bool backwards) { browser_->Find(text, backwards); };
    findBar_.onClose = [this] { CloseFindBar(); };
    browser_->SetFindCounted([this](unsigned matches) { findBar_.ShowCount(matches); });
    Place(findBar_, FindBarPlace(layout_));

    // Never shown; they hold state that other windows read.
    KoristimDownloader.set_no_show_all(true);
    txtSpeech.set_no_show_all(true);

    canvas_.show_all();
    ProgressBar.hide();  // shown only while a page downloads
    set_default(CmdGO);
}

void InternetE::SetFocusOrder() {
    platform::SetFocusChain(canvas_, {&browser_->Widget(), &CmdGO, &txtAdresa, &CmdBack, &CmdRefresh, &CmdHome, &cmdMy,
                                      &cmdOmiljene, &cmdOpcije, &CmdNaprijed, &cmdAlarm, &Command1, &cmdDownloader,
                                      &cmdSacuvajStranicu, &cmdAbout, &btnStart, &btnStop});
}

void InternetE::ConnectHandlers() {
    CmdGO.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::CmdGO_Click));
    CmdBack.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::CmdBack_Click));
    CmdNaprijed.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::CmdNaprijed_Click));
    CmdHome.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::CmdHome_Click));
    CmdRefresh.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::CmdRefresh_Click));
    Command1.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::Command1_Click));
    cmdMy.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::cmdMy_Click));
    cmdSacuvajStranicu.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::cmdSacuvajStranicu_Click));
    cmdOmiljene.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::cmdOmiljene_Click));
    cmdOpcije.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::cmdOpcije_Click));
    cmdAlarm.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::cmdAlarm_Click));
    cmdDownloader.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::cmdDownloader_Click));
    cmdAbout.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::cmdAbout_Click));
    btnStart.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::btnStart_Click));
    btnStop.signal_clicked().connect(sigc::mem_fun(*this, &InternetE::btnStop_Click));
    timSpeech.SignalTick().connect(sigc::mem_fun(*this, &InternetE::timSpeech_Timer));
    AddressEntry().signal_changed().connect(sigc::mem_fun(*this, &InternetE::txtAdresa_Change));
    AddressEntry().signal_key_press_event().connect(sigc::mem_fun(*this, &InternetE::txtAdresa_KeyDown), false);
    // Open is the window's default button. A page's dialog (alert, confirm, prompt) makes its
    // own button the default while it is up and leaves the window with none when it goes;
    // Open takes the role back as soon as the focus moves, and before Enter acts.
    signal_set_focus().connect([this](Gtk::Widget*) { KeepOpenTheDefault(); });
    // The window sees a key before the control with the focus, the page included.
    signal_key_press_event().connect(sigc::mem_fun(*this, &InternetE::Form_KeyDown), false);
    browser_->Widget().add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    browser_->Widget().signal_scroll_event().connect(sigc::mem_fun(*this, &InternetE::Browser_Scroll), false);
    AddressEntry().signal_activate().connect(sigc::mem_fun(*this, &InternetE::KeepOpenTheDefault), false);
}

std::string InternetE::AddressText() const { return const_cast<InternetE*>(this)->AddressEntry().get_text(); }

void InternetE::SetAddressText(const std::string& text) { ShowAddress(text); }

void InternetE::ShowAddress(const std::string& text) {
    // Completion is for what the user types. A text the program writes (a page's address,
    // Forward, My Page, a favorite) is shown as written.
    completing_ = true;
    AddressEntry().set_text(text);
    completing_ = false;
}

std::string InternetE::VratiStrDo(const std::string& rijec, const std::string& znak) {
    return main_window::VratiStrDo(rijec, znak);
}

void InternetE::KeepOpenTheDefault() {
    if (get_default_widget() == nullptr) set_default(CmdGO);
}

}  // namespace orvalis::main_window
