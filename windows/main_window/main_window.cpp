#include "windows/main_window/main_window.h"

#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "desktop/focus_chain.h"
#include "desktop/tooltip_repaint.h"
#include "core/folder_lookup.h"
#include "desktop/twips.h"
#include "windows/main_window/progress_text.h"

namespace orvalis::main_window {

using desktop::TwipsToPixels;

namespace {

// Client area at design size: 12030 x 8820 twips, placed at 1230, 2175 on the screen.
constexpr int kClientWidth = 12030, kClientHeight = 8820;
constexpr int kScreenLeft = 1230, kScreenTop = 2175;
constexpr int kStatusBarHeight = 345;

}  // namespace

MainWindow::MainWindow(StartupContext context, std::unique_ptr<web::BrowserControl> browser)
    : reminder_(*this, context.reminderMinuteMs),
      context_(std::move(context)),
      browser_(std::move(browser)),
      canvas_(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight)) {
    desktop::RepaintUnderTooltips();
    BuildControls();
    ApplyStyle();
    ConnectHandlers();
    SetFocusOrder();
    browser_->SetEvents(this);
    RunStartup();
}

MainWindow::~MainWindow() {
    pendingOpen_.disconnect();
    settleBrowser_.disconnect();
    endNudge_.disconnect();
    browser_->SetEvents(nullptr);
    // The browser's page area leaves the canvas before the control that owns it goes.
    canvas_.remove(browser_->Widget());
    Gtk::StyleContext::remove_provider_for_screen(get_screen(), css_);
}

Gtk::Entry& MainWindow::AddressEntry() { return addressBox_.Entry(); }

void MainWindow::Place(Gtk::Widget& widget, const TwipRect& r) {
    canvas_.Place(widget, TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
                  TwipsToPixels(r.height));
}

namespace {

// The toolbar, left to right (the layout's toolbar order): each picture button with its widget
// name, picture, tooltip (which is also its spoken name), colour and what a click does.
struct ToolbarButton {
    Gtk::Button MainWindow::*button;
    const char* name;
    const char* picture;
    const char* tooltip;
    bool lightCyan;
    void (MainWindow::*operation)();
    bool opensWindow;  // a modal window, opened once the click has returned
};

const ToolbarButton kToolbar[kToolbarButtons] = {
    {&MainWindow::backButton_, "CmdBack", "back.png", "Back (Back)", false, &MainWindow::Back, false},
    {&MainWindow::forwardButton_, "CmdNaprijed", "forward.png", "Forward (Forward)", false, &MainWindow::Forward,
     false},
    {&MainWindow::refreshButton_, "CmdRefresh", "refresh.png", "Refresh (Refresh)", false, &MainWindow::RefreshPage,
     false},
    {&MainWindow::homeButton_, "CmdHome", "home.png", "Home (Home)", false, &MainWindow::Home, false},
    {&MainWindow::stopButton_, "Command1", "stop.png", "Stop (Stop)", true, &MainWindow::StopLoading, false},
    {&MainWindow::myPageButton_, "cmdMy", "mypage.png", "My Page (My)", false, &MainWindow::MyPage, false},
    {&MainWindow::favoritesButton_, "cmdOmiljene", "favorites.png", "Favorites (Favorite)", false,
     &MainWindow::Favorites, true},
    {&MainWindow::optionsButton_, "cmdOpcije", "options.png", "Options (Options)", false, &MainWindow::Options, true},
    {&MainWindow::alarmButton_, "cmdAlarm", "alarm.png", "Alarm (Alarm)", false, &MainWindow::Alarm, true},
    {&MainWindow::downloadManagerButton_, "cmdDownloader", "download.png", "Download manager (Download)", false,
     &MainWindow::DownloadManager, true},
    {&MainWindow::savePageButton_, "cmdSacuvajStranicu", "savepage.png", "Save Page (Save)", true,
     &MainWindow::SavePage, true},
    {&MainWindow::aboutButton_, "cmdAbout", "about.png", "About (About)", false, &MainWindow::About, true},
};

}  // namespace

void MainWindow::PlacePictureButton(std::size_t index) {
    const ToolbarButton& row = kToolbar[index];
    Gtk::Button& button = this->*row.button;
    button.set_name(row.name);
    button.get_style_context()->add_class("picture-button");
    button.get_style_context()->add_class(row.lightCyan ? "light-cyan" : "cyan");
    button.set_tooltip_text(row.tooltip);
    // A picture button is spoken by the words of its tooltip.
    button.get_accessible()->set_name(row.tooltip);
    std::string file = core::FindInFolderIgnoringCase(context_.programFolder, row.picture);
    auto* image = Gtk::manage(new Gtk::Image());
    if (!file.empty()) image->set(file);
    button.set_image(*image);
    button.set_always_show_image(true);
    button.set_focus_on_click(false);
    toolbar_[index] = &button;
    Place(button, layout_.toolbar[index]);
}

void MainWindow::BuildControls() {
    SetUpWindow();
    // Added in drawing order: the background first, so that everything lies over it.
    background_.set_name("imgPozadina");
    background_.SetFile(core::FindInFolderIgnoringCase(context_.programFolder, "Pozadina.png"));
    Place(background_, layout_.background);
    for (std::size_t i = 0; i < kToolbarButtons; ++i) PlacePictureButton(i);
    activityPicture_.set_name("Preview");
    activityPicture_.get_accessible()->set_name("Activity picture");
    Place(activityPicture_, layout_.preview);
    BuildAddressRow();
    browser_->Widget().set_name("Browser");
    Place(browser_->Widget(), layout_.browser);
    BuildStatusRow();
    BuildFindBar();
    // Never shown; they hold state that other windows read.
    downloadSwitch_.set_no_show_all(true);
    speechText_.set_no_show_all(true);

    canvas_.show_all();
    progressBar_.hide();  // shown only while a page downloads
    set_default(openButton_);
}

void MainWindow::SetUpWindow() {
    set_name("InternetE");
    set_title(kWindowTitle);
    set_resizable(true);
    set_default_size(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    move(TwipsToPixels(kScreenLeft), TwipsToPixels(kScreenTop));
    std::string icon = core::FindInFolderIgnoringCase(context_.programFolder, "Orvalis.png");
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
}

void MainWindow::BuildAddressRow() {
    addressLabel_.set_name("LblAdresa");
    addressLabel_.set_text("Address:");
    addressLabel_.set_xalign(0.0f);
    Place(addressLabel_, {120, 930, 765, 315});

    addressBox_.set_name("txtAdresa");
    AddressEntry().set_name("txtAdresaEdit");
    AddressEntry().set_activates_default(true);
    addressBox_.get_accessible()->set_name("Address:");
    AddressEntry().get_accessible()->set_name("Address:");
    addressLabel_.set_mnemonic_widget(AddressEntry());
    Place(addressBox_, layout_.addressBox);

    openButton_.set_name("CmdGO");
    openButton_.set_label("Open");
    openButton_.set_tooltip_text("Open (open)");
    openButton_.get_accessible()->set_name("Open (open)");
    openButton_.set_can_default(true);
    Place(openButton_, layout_.openButton);
}

void MainWindow::BuildStatusRow() {
    // The status bar before the progress bar and the voice buttons, which lie over its row.
    layout_.panel2Width = kClientWidth - layout_.panel1Width;
    statusBar_.SetPanelWidth(1, layout_.panel1Width);
    statusBar_.SetPanelWidth(2, layout_.panel2Width);
    Place(statusBar_, {0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight});
    canvas_.DockBottom(statusBar_, TwipsToPixels(kStatusBarHeight));
    canvas_.SetLayout([this](int width, int height) { LayOut(width, height); });

    progressBar_.set_name("ProgressBar");
    progressBar_.get_accessible()->set_name("Page load progress");
    Place(progressBar_, layout_.progressBar);

    voiceStartButton_.set_name("btnStart");
    voiceStartButton_.set_label("Start");
    voiceStartButton_.set_tooltip_text("Start voice commands");
    Place(voiceStartButton_, layout_.voiceStart);
    voiceStopButton_.set_name("btnStop");
    voiceStopButton_.set_label("Stop");
    voiceStopButton_.set_tooltip_text("Stop voice commands");
    Place(voiceStopButton_, layout_.voiceStop);
}

void MainWindow::BuildFindBar() {
    // The find bar lies over the page's bottom edge while it is used (see LayOut).
    findBar_.set_no_show_all(true);
    findBar_.onFind = [this](const std::string& text, bool backwards) { browser_->Find(text, backwards); };
    findBar_.onClose = [this] { CloseFindBar(); };
    browser_->SetFindCounted([this](unsigned matches) { findBar_.ShowCount(matches); });
    Place(findBar_, FindBarPlace(layout_));
}

void MainWindow::SetFocusOrder() {
    desktop::SetFocusChain(canvas_, {&browser_->Widget(), &openButton_, &addressBox_, &backButton_, &refreshButton_,
                                      &homeButton_, &myPageButton_, &favoritesButton_, &optionsButton_,
                                      &forwardButton_, &alarmButton_, &stopButton_, &downloadManagerButton_,
                                      &savePageButton_, &aboutButton_, &voiceStartButton_, &voiceStopButton_});
}

void MainWindow::ConnectHandlers() {
    openButton_.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::Open));
    for (const ToolbarButton& row : kToolbar) {
        auto operation = row.operation;
        if (row.opensWindow)
            (this->*row.button).signal_clicked().connect([this, operation] { OpenAfterThisEvent(operation); });
        else
            (this->*row.button).signal_clicked().connect([this, operation] { (this->*operation)(); });
    }
    voiceStartButton_.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::StartVoice));
    voiceStopButton_.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::StopVoice));
    speechTimer_.SignalTick().connect(sigc::mem_fun(*this, &MainWindow::PollSpeech));
    AddressEntry().signal_changed().connect(sigc::mem_fun(*this, &MainWindow::OnAddressChanged));
    AddressEntry().signal_key_press_event().connect(sigc::mem_fun(*this, &MainWindow::OnAddressKeyPress), false);
    // Open is the window's default button. A page's dialog (alert, confirm, prompt) makes its
    // own button the default while it is up and leaves the window with none when it goes;
    // Open takes the role back as soon as the focus moves, and before Enter acts.
    signal_set_focus().connect([this](Gtk::Widget*) { KeepOpenTheDefault(); });
    // The window sees a key before the control with the focus, the page included.
    signal_key_press_event().connect(sigc::mem_fun(*this, &MainWindow::OnKeyPress), false);
    browser_->Widget().add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    browser_->Widget().signal_scroll_event().connect(sigc::mem_fun(*this, &MainWindow::OnBrowserScroll), false);
    AddressEntry().signal_activate().connect(sigc::mem_fun(*this, &MainWindow::KeepOpenTheDefault), false);
}

std::string MainWindow::AddressText() const { return const_cast<MainWindow*>(this)->AddressEntry().get_text(); }

void MainWindow::SetAddressText(const std::string& text) { ShowAddress(text); }

void MainWindow::ShowAddress(const std::string& text) {
    // Completion is for what the user types. A text the program writes (a page's address,
    // Forward, My Page, a favorite) is shown as written.
    completing_ = true;
    AddressEntry().set_text(text);
    completing_ = false;
}

void MainWindow::KeepOpenTheDefault() {
    if (get_default_widget() == nullptr) set_default(openButton_);
}

}  // namespace orvalis::main_window
