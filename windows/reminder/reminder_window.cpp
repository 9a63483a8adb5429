#include "windows/reminder/reminder_window.h"

#include <algorithm>

#include "windows/companion/file_warning.h"
#include "windows/companion/voice_poll.h"
#include "core/program_folder.h"
#include "core/settings/line_file.h"
#include "windows/reminder/reminder_minutes.h"

namespace orvalis::reminder {

namespace {

// Outer size 4770 x 2775 twips.
constexpr int kClientWidth = 4770 - companion::kOuterExtraWidthTwips;
constexpr int kClientHeight = 2775 - companion::kOuterExtraHeightTwips;

constexpr char kStyle[] = R"css(
#frmPodsjetnik, #frmPodsjetnikCanvas { background-color: #C0FFFF; }
#frmPodsjetnik label { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmPodsjetnik frame > border { border-color: #80A0A0; }
#frmPodsjetnik entry { font-family: "Liberation Sans"; font-size: 9.75pt; background-color: #E0E0E0;
                       background-image: none; min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }
#frmPodsjetnik button { font-family: "Liberation Sans"; font-size: 8.25pt; background-color: #00FFFF;
                        background-image: none; padding: 0; min-height: 0; min-width: 0; }
#frmPodsjetnik button:hover { background-color: #40FFFF; }
#frmPodsjetnik button:active { background-color: #00D8D8; }
#frmPodsjetnik button:disabled { background-color: #A0E0E0; }
)css";

// The one table of this window's voice words.
const companion::VoiceWord<frmPodsjetnik> kVoiceWords[] = {
    {"Enable", &frmPodsjetnik::cmdUkljuci_Click},  {"enable", &frmPodsjetnik::cmdUkljuci_Click},
    {"Disable", &frmPodsjetnik::cmdIskljuci_Click}, {"disable", &frmPodsjetnik::cmdIskljuci_Click},
    {"Cancel", &frmPodsjetnik::Command2_Click},     {"cancel", &frmPodsjetnik::Command2_Click},
};

std::string TextFile(const companion::MainWindowHost& host) {
    return platform::InFolder(host.SettingsFolder(), kReminderTextFile);
}

}  // namespace

frmPodsjetnik::frmPodsjetnik(companion::MainWindowHost& host, Countdown& countdown)
    : CompanionWindow(host, "frmPodsjetnik", "Alarm", kClientWidth, kClientHeight, 500, kStyle),
      fraVrijeme("Time left:"),
      countdown_(countdown) {
    BuildControls();
    Form_Load();
}

void frmPodsjetnik::BuildControls() {
    lblPodsjeti.set_name("lblPodsjeti");
    lblPodsjeti.set_text("Remind me:");
    lblPodsjeti.set_xalign(0.0f);
    Place(lblPodsjeti, 120, 90, 2400, 255);

    txtText.set_name("txtText");
    txtText.set_text("Disconnect");  // only a suggestion; nothing gives it a meaning
    txtText.set_max_length(kReminderTextLength);
    txtText.set_width_chars(1);
    txtText.get_accessible()->set_name("Remind me:");
    lblPodsjeti.set_mnemonic_widget(txtText);
    Place(txtText, 120, 375, 4440, 345);

    fraVrijeme.set_name("fraVrijeme");
    Place(fraVrijeme, 120, 795, 4440, 810);

    txtSat.set_name("txtSat");
    txtSat.set_text("0");
    txtSat.set_alignment(1.0f);
    txtSat.set_width_chars(1);  // its design width, not the theme's
    txtSat.get_accessible()->set_name("Time left: hours");
    Place(txtSat, 360, 1095, 900, 345);
    lblSat.set_name("lblSat");
    lblSat.set_text("h");
    lblSat.set_xalign(0.0f);
    Place(lblSat, 1320, 1140, 240, 255);

    txtMinuta.set_name("txtMinuta");
    txtMinuta.set_text("0");
    txtMinuta.set_alignment(1.0f);
    txtMinuta.set_width_chars(1);
    txtMinuta.get_accessible()->set_name("Time left: minutes");
    Place(txtMinuta, 1680, 1095, 900, 345);
    lblMinuta.set_name("lblMinuta");
    lblMinuta.set_text("m");
    lblMinuta.set_xalign(0.0f);
    Place(lblMinuta, 2640, 1140, 240, 255);

    // Room beside the fields, inside the frame, for what is wrong with them; empty until then.
    lblProblem.set_name("lblProblem");
    lblProblem.set_xalign(0.0f);
    lblProblem.set_line_wrap(true);
    Pango::AttrList red;
    auto colour = Pango::Attribute::create_attr_foreground(0xB000, 0, 0);
    red.insert(colour);
    lblProblem.set_attributes(red);
    lblProblem.get_accessible()->set_name(" ");
    Place(lblProblem, 2940, 975, 1560, 570);
    for (Gtk::Entry* box : {&txtSat, &txtMinuta})
        box->signal_changed().connect([this] { MarkProblem(nullptr, ""); });

    SetUpButton(cmdUkljuci, "cmdUkljuci", "Enable", "(Enable)");
    Place(cmdUkljuci, 120, 1785, 1380, 450);
    SetUpButton(cmdIskljuci, "cmdIskljuci", "Disable", "(Disable)");
    Place(cmdIskljuci, 1650, 1785, 1380, 450);
    SetUpButton(Command2, "Command2", "Cancel", "(Cancel)");
    Place(Command2, 3180, 1785, 1380, 450);

    cmdUkljuci.signal_clicked().connect(sigc::mem_fun(*this, &frmPodsjetnik::cmdUkljuci_Click));
    cmdIskljuci.signal_clicked().connect(sigc::mem_fun(*this, &frmPodsjetnik::cmdIskljuci_Click));
    Command2.signal_clicked().connect(sigc::mem_fun(*this, &frmPodsjetnik::Command2_Click));

    // No default and no cancel button: Enter and Esc do nothing of their own here.
    SetTabOrder({&cmdUkljuci, &Command2, &txtText, &txtSat, &txtMinuta, &cmdIskljuci});
    canvas_.show_all();
    cmdUkljuci.grab_focus();
}

void frmPodsjetnik::Form_Load() {
    companion::ArmVoice(host_, timSpeech);
    if (!countdown_.TimPodsjetnik.Enabled()) cmdIskljuci.set_sensitive(false);
    try {
        settings::LineFileReader file(TextFile(host_));
        // A line far too long for a reminder text (a foreign file) is passed over unread.
        if (auto text = file.ReadLine(settings::kLongestLine)) txtText.set_text(*text);
    } catch (const settings::FileError&) {
        // Missing or empty: the suggested text stays.
    }
    atOpening_ = txtText.get_text();
}

void frmPodsjetnik::cmdUkljuci_Click() {
    ReminderSpan span = ReminderMinutes(txtSat.get_text().raw(), txtMinuta.get_text().raw());
    // Input that starts nothing changes nothing and keeps the window open; the box at fault
    // is selected and the line beside the fields says what to correct.
    if (span.notANumber != ReminderSpan::kNone) {
        const bool hours = span.notANumber == ReminderSpan::kHours;
        MarkProblem(hours ? &txtSat : &txtMinuta, hours ? kHoursNotANumber : kMinutesNotANumber);
        return;
    }
    if (!span.minutes) {
        const bool hours = span.outOfRange == ReminderSpan::kHours;
        MarkProblem(hours ? &txtSat : &txtMinuta, hours ? kHoursOutOfRange : kTimeTooLong);
        return;
    }
    countdown_.txtKraj = *span.minutes;
    if (countdown_.txtKraj == 0) {
        MarkProblem(&txtSat, kNoTime);
        return;
    }
    countdown_.Start();
    Close();
}

void frmPodsjetnik::MarkProblem(Gtk::Entry* box, const char* problem) {
    lblProblem.set_text(problem);
    lblProblem.get_accessible()->set_name(*problem ? problem : " ");
    for (Gtk::Entry* field : {&txtSat, &txtMinuta})
        field->get_accessible()->set_description(field == box ? problem : "");
    if (!box) return;
    box->grab_focus();
    box->select_region(0, -1);
    box->error_bell();
}

void frmPodsjetnik::cmdIskljuci_Click() { countdown_.Stop(); }

void frmPodsjetnik::Command2_Click() { Close(); }

void frmPodsjetnik::Form_Unload() {
    // One line: a line break pasted into the box would cut the text short at the next reading.
    std::string text = txtText.get_text();
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    countdown_.txtZaPosjetnik = text;
    try {
        settings::WriteLineFile(TextFile(host_), {text});
    } catch (const settings::FileError& e) {
        // The running reminder has its text all the same; when the next opening would not
        // show it, the user is told so.
        if (text != atOpening_) companion::ShowFileWarning(*this, e, "ReminderWarning");
    }
}

void frmPodsjetnik::timSpeech_Timer() { companion::PollVoice(host_, *this, kVoiceWords, true); }

}  // namespace orvalis::reminder
