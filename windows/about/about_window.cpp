#include "windows/about/about_window.h"

#include "windows/companion/voice_poll.h"
#include "core/folder_lookup.h"
#include "desktop/twips.h"

namespace orvalis::about {

namespace {

constexpr int kClientWidth = 5730, kClientHeight = 3690;
constexpr int kIconPixels = 32;

const companion::VoiceWord<AboutWindow> kVoiceWords[] = {
    {&companion::kOK, &AboutWindow::Ok},
};

constexpr double Px(int twips) { return desktop::TwipsToPixels(twips); }

}  // namespace

AboutWindow::AboutWindow(companion::MainWindowHost& host)
    : CompanionWindow(host, {"frmAbout", "About Orvalis", kClientWidth, kClientHeight, 500}),
      // The etched separator: grey from (90, 2580) to (5654, 2580), white and 2 pixels wide
      // from (105, 2640) to (5654, 2640); drawn in an area that starts at 2520 twips.
      separator_({Px(90), Px(2580) - Px(2520), Px(5654), 1, 0x80 / 255.0, 0x80 / 255.0, 0x80 / 255.0},
                 {Px(105), Px(2640) - Px(2520), Px(5654), 2, 1, 1, 1}) {
    BuildControls();
    // The load is the arming step alone.
    companion::ArmVoice(host_, voiceTimer);
}

void AboutWindow::BuildControls() {
    // Centred on the main window, wherever that stands, rather than at a fixed place of the
    // screen, where it can open far from the window that asked for it (or off a small screen).
    set_transient_for(host_.Window());
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_skip_taskbar_hint(true);
    set_skip_pager_hint(true);

    LoadIcon();
    WriteTexts();
    SetUpButton(okButton_, "cmdOK", "OK", "(OK)");
    PlaceNamed({
        {&iconBox_, "picIcon", {240, 240, 540, 540}},
        {&titleLabel_, "lblTitle", {1050, 240, 3885, 600}},
        {&versionLabel_, "lblVersion", {1050, 990, 3885, 225}},
        {&descriptionLabel_, "lblDescription", {1050, 1350, 3885, 1170}},
        {&separator_, "Line1", {0, 2520, kClientWidth, 240}},
        {&disclaimerLabel_, "lblDisclaimer", {240, 2760, 3870, 825}},
        {&okButton_, "cmdOK", {4260, 3180, 1260, 405}},
    });
    okButton_.signal_clicked().connect(sigc::mem_fun(*this, &AboutWindow::Ok));
    SetDefaultButton(okButton_);
    SetCancelButton(okButton_);
    SetTabOrder({&okButton_});
    canvas_.show_all();
    okButton_.grab_focus();
}

void AboutWindow::LoadIcon() {
    std::string icon = core::FindInFolderIgnoringCase(host_.ProgramFolder(), companion::kProgramIconFile);
    if (!icon.empty()) {
        try {
            iconImage_.set(Gdk::Pixbuf::create_from_file(icon, kIconPixels, kIconPixels, true));
        } catch (const Glib::Error&) {
        }
    }
    iconImage_.get_accessible()->set_name("Orvalis icon");
    iconBox_.add(iconImage_);
}

void AboutWindow::WriteTexts() {
    titleLabel_.set_markup("<span size='x-large' weight='bold'>Orvalis</span>\nbuilt by the Orvalis developers");
    titleLabel_.get_accessible()->set_name("Orvalis, built by the Orvalis developers");
    // The build's version, as the program's --version and the package give it.
    versionLabel_.set_text(std::string("Version ") + ORVALIS_VERSION);
    descriptionLabel_.set_text(
        "Orvalis is a web browser for the desktop with its own download manager, favorites, a reminder alarm "
        "and voice commands.");
    disclaimerLabel_.set_text("Warning: Orvalis comes without any warranty. You use it at your own risk.");
    for (Gtk::Label* label : {&titleLabel_, &versionLabel_, &descriptionLabel_, &disclaimerLabel_})
        label->set_xalign(0.0f);
    for (Gtk::Label* label : {&titleLabel_, &descriptionLabel_, &disclaimerLabel_}) label->set_yalign(0.0f);
    for (Gtk::Label* label : {&descriptionLabel_, &disclaimerLabel_}) {
        label->set_line_wrap(true);
        label->set_max_width_chars(1);  // wraps at its design width
    }
}

void AboutWindow::Ok() { Close(); }

std::vector<const companion::CommandWord*> AboutWindow::VoiceWords() { return companion::WordsOf(kVoiceWords); }

void AboutWindow::OnVoiceTick() { companion::PollVoice(host_, *this, kVoiceWords, true); }

}  // namespace orvalis::about
