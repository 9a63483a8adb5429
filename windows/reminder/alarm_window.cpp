#include "windows/reminder/alarm_window.h"

#include "windows/companion/voice_poll.h"

namespace orvalis::reminder {

namespace {

// Outer size 5130 x 1710 twips.
constexpr int kClientWidth = 5130 - companion::kOuterExtraWidthTwips;
constexpr int kClientHeight = 1710 - companion::kOuterExtraHeightTwips;

constexpr char kStyle[] = R"css(
#frmGotovo, #frmGotovoCanvas { background-color: #FFC0C0; }
#lblAlarm { font-family: "Liberation Sans"; font-size: 12pt; font-weight: bold; background-color: #FFC0C0; color: #000000; }
#frmGotovo button { font-family: "Liberation Sans"; font-size: 8.25pt; background-color: #FF8080;
                    background-image: none; padding: 0; min-height: 0; min-width: 0; }
#frmGotovo button:hover { background-color: #FF9090; }
#frmGotovo button:active { background-color: #E06060; }
)css";

// The alarm window's voice word. It leaves the recognised text where it is; the main window's
// poller empties it.
const companion::VoiceWord<frmGotovo> kVoiceWords[] = {
    {"OK", &frmGotovo::cmdOK_Click},
};

}  // namespace

frmGotovo::frmGotovo(companion::MainWindowHost& host, const std::string& text)
    : CompanionWindow(host, "frmGotovo", "Alarm", kClientWidth, kClientHeight, 500, kStyle) {
    lblAlarm.set_name("lblAlarm");
    lblAlarm.set_justify(Gtk::JUSTIFY_CENTER);
    lblAlarm.set_line_wrap(true);
    lblAlarm.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    lblAlarm.set_max_width_chars(1);  // wraps at the width it is given, not at its text's width
    lblAlarm.set_xalign(0.5f);
    lblAlarm.set_yalign(0.5f);
    Place(lblAlarm, 0, 60, kClientWidth, 660);

    SetUpButton(cmdOK, "cmdOK", "OK", "(OK)");
    Place(cmdOK, (kClientWidth - 1215) / 2, 780, 1215, 390);
    cmdOK.signal_clicked().connect(sigc::mem_fun(*this, &frmGotovo::cmdOK_Click));
    // The only control that takes the focus: Enter and Space press it.
    SetTabOrder({&cmdOK});
    canvas_.show_all();
    cmdOK.grab_focus();
    // An alarm that rings while the user is elsewhere asks for attention.
    set_urgency_hint(true);

    Form_Load(text);
}

void frmGotovo::Form_Load(const std::string& text) {
    companion::ArmVoice(host_, timSpeech);
    lblAlarm.set_text(text);
    lblAlarm.get_accessible()->set_name(text.empty() ? "Alarm" : text);
}

void frmGotovo::cmdOK_Click() { Close(); }

void frmGotovo::timSpeech_Timer() { companion::PollVoice(host_, *this, kVoiceWords, false); }

}  // namespace orvalis::reminder
