#include "windows/reminder/alarm_window.h"

#include "windows/companion/voice_poll.h"

namespace orvalis::reminder {

namespace {

// Outer size 5130 x 1710 twips.
constexpr int kClientWidth = 5130 - companion::kOuterExtraWidthTwips;
constexpr int kClientHeight = 1710 - companion::kOuterExtraHeightTwips;

// The alarm window's voice word. It leaves the recognised text where it is; the main window's
// poller empties it.
const companion::VoiceWord<AlarmWindow> kVoiceWords[] = {
    {&companion::kOK, &AlarmWindow::Ok},
};

}  // namespace

AlarmWindow::AlarmWindow(companion::MainWindowHost& host, const std::string& text)
    : CompanionWindow(host, {"frmGotovo", "Alarm", kClientWidth, kClientHeight, 500}) {
    alarmLabel_.set_name("lblAlarm");
    alarmLabel_.set_justify(Gtk::JUSTIFY_CENTER);
    alarmLabel_.set_line_wrap(true);
    alarmLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    alarmLabel_.set_max_width_chars(1);  // wraps at the width it is given, not at its text's width
    alarmLabel_.set_xalign(0.5f);
    alarmLabel_.set_yalign(0.5f);
    Place(alarmLabel_, 0, 60, kClientWidth, 660);

    SetUpButton(okButton_, "cmdOK", "OK", "(OK)");
    Place(okButton_, (kClientWidth - 1215) / 2, 780, 1215, 390);
    okButton_.signal_clicked().connect(sigc::mem_fun(*this, &AlarmWindow::Ok));
    // The only control that takes the focus: Enter and Space press it.
    SetTabOrder({&okButton_});
    canvas_.show_all();
    okButton_.grab_focus();
    // An alarm that rings while the user is elsewhere asks for attention.
    set_urgency_hint(true);

    Load(text);
}

void AlarmWindow::Load(const std::string& text) {
    companion::ArmVoice(host_, voiceTimer);
    alarmLabel_.set_text(text);
    alarmLabel_.get_accessible()->set_name(text.empty() ? "Alarm" : text);
}

void AlarmWindow::Ok() { Close(); }

std::vector<const companion::CommandWord*> AlarmWindow::VoiceWords() { return companion::WordsOf(kVoiceWords); }

void AlarmWindow::OnVoiceTick() { companion::PollVoice(host_, *this, kVoiceWords, false); }

}  // namespace orvalis::reminder
