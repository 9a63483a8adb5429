#include "windows/about/about_window.h"

#include "windows/companion/voice_poll.h"
#include "core/folder_lookup.h"
#include "desktop/twips.h"

namespace orvalis::about {

namespace {

constexpr int kClientWidth = 5730, kClientHeight = 3690;
constexpr int kIconPixels = 32;

constexpr char kStyle[] = R"css(
#frmAbout, #frmAboutCanvas { background-color: #C0FFFF; }
#frmAbout label { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmAboutCanvas > label { color: #000000; background-color: #C0FFFF; }
#picIcon { background-color: #80FFFF; border: 2px inset #80A0A0; }
#frmAbout button { font-family: "Liberation Sans"; font-size: 8.25pt; background-color: #80FFFF;
                   background-image: none; padding: 0; min-height: 0; min-width: 0; }
#frmAbout button:hover { background-color: #A0FFFF; }
#frmAbout button:active { background-color: #60E0E0; }
)css";

const companion::VoiceWord<frmAbout> kVoiceWords[] = {
    {"OK", &frmAbout::cmdOK_Click},
};

constexpr double Px(int twips) { return platform::TwipsToPixels(twips); }

}  // namespace

frmAbout::frmAbout(companion::MainWindowHost& host)
    : CompanionWindow(host, "frmAbout", "About Orvalis", kClientWidth, kClientHeight, 500, kStyle),
      // The etched separator: grey from (90, 2580) to (5654, 2580), white and 2 pixels wide
      // from (105, 2640) to (5654, 2640); drawn in an area that starts at 2520 twips.
      Line1({Px(90), Px(2580) - Px(2520), Px(5654), 1, 0x80 / 255.0, 0x80 / 255.0, 0x80 / 255.0},
            {Px(105), Px(2640) - Px(2520), Px(5654), 2, 1, 1, 1}) {
    BuildControls();
    // The load is the arming step alone.
    companion::ArmVoice(host_, timSpeech);
}

void frmAbout::BuildControls() {
    // Centred on the main window, wherever that stands, rather than at a fixed place of the
    // screen, where it can open far from the window that asked for it (or off a small screen).
    set_transient_for(host_.Window());
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_skip_taskbar_hint(true);
    set_skip_pager_hint(true);

    picIcon.set_name("picIcon");
    std::string icon = platform::FindInFolderIgnoringCase(host_.ProgramFolder(), "Orvalis.png");
    if (!icon.empty()) {
        try {
            imgIcon.set(Gdk::Pixbuf::create_from_file(icon, kIconPixels, kIconPixels, true));
        } catch (const Glib::Error&) {
        }
    }
    imgIcon.get_accessible()->set_name("Orvalis icon");
    picIcon.add(imgIcon);
    Place(picIcon, 240, 240, 540, 540);

    lblTitle.set_name("lblTitle");
    lblTitle.set_markup("<span size='x-large' weight='bold'>Orvalis</span>\nbuilt by the Orvalis developers");
    lblTitle.set_xalign(0.0f);
    lblTitle.set_yalign(0.0f);
    lblTitle.get_accessible()->set_name("Orvalis, built by the Orvalis developers");
    Place(lblTitle, 1050, 240, 3885, 600);

    lblVersion.set_name("lblVersion");
    // The build's version, as the program's --version and the package give it.
    lblVersion.set_text(std::string("Version ") + ORVALIS_VERSION);
    lblVersion.set_xalign(0.0f);
    Place(lblVersion, 1050, 990, 3885, 225);

    lblDescription.set_name("lblDescription");
    lblDescription.set_text(
        "Orvalis is a web browser for the desktop with its own download manager, favorites, a reminder alarm "
        "and voice commands.");
    lblDescription.set_line_wrap(true);
    lblDescription.set_max_width_chars(1);  // wraps at its design width
    lblDescription.set_xalign(0.0f);
    lblDescription.set_yalign(0.0f);
    Place(lblDescription, 1050, 1350, 3885, 1170);

    Line1.set_name("Line1");
    Place(Line1, 0, 2520, kClientWidth, 240);

    lblDisclaimer.set_name("lblDisclaimer");
    lblDisclaimer.set_text(
        "Warning: Orvalis comes without any warranty. You use it at your own risk.");
    lblDisclaimer.set_line_wrap(true);
    lblDisclaimer.set_max_width_chars(1);
    lblDisclaimer.set_xalign(0.0f);
    lblDisclaimer.set_yalign(0.0f);
    Place(lblDisclaimer, 240, 2760, 3870, 825);

    SetUpButton(cmdOK, "cmdOK", "OK", "(OK)");
    Place(cmdOK, 4260, 3180, 1260, 405);
    cmdOK.signal_clicked().connect(sigc::mem_fun(*this, &frmAbout::cmdOK_Click));
    SetDefaultButton(cmdOK);
    SetCancelButton(cmdOK);
    SetTabOrder({&cmdOK});
    canvas_.show_all();
    cmdOK.grab_focus();
}

void frmAbout::cmdOK_Click() { Close(); }

void frmAbout::timSpeech_Timer() { companion::PollVoice(host_, *this, kVoiceWords, true); }

}  // namespace orvalis::about
