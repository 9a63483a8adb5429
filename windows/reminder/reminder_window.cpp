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

// The one table of this window's voice words.
const companion::VoiceWord<ReminderWindow> kVoiceWords[] = {
    {&companion::kEnable, &ReminderWindow::Enable},
    {&companion::kDisable, &ReminderWindow::Disable},
    {&companion::kCancel, &ReminderWindow::Cancel},
};

std::string TextFile(const companion::MainWindowHost& host) {
    return core::InFolder(host.SettingsFolder(), kReminderTextFile);
}

}  // namespace

ReminderWindow::ReminderWindow(companion::MainWindowHost& host, Countdown& countdown)
    : CompanionWindow(host, {"frmPodsjetnik", "Alarm", kClientWidth, kClientHeight, 500}),
      timeFrame_("Time left:"),
      countdown_(countdown) {
    BuildControls();
    Load();
}

void ReminderWindow::BuildControls() {
    PlaceText();
    PlaceTime();
    PlaceProblemLine();
    PlaceButtons({
        {&enableButton_, "cmdUkljuci", "Enable", "(Enable)", 120, 1785, 1380, 450},
        {&disableButton_, "cmdIskljuci", "Disable", "(Disable)", 1650, 1785, 1380, 450},
        {&cancelButton_, "Command2", "Cancel", "(Cancel)", 3180, 1785, 1380, 450},
    });
    enableButton_.signal_clicked().connect(sigc::mem_fun(*this, &ReminderWindow::Enable));
    disableButton_.signal_clicked().connect(sigc::mem_fun(*this, &ReminderWindow::Disable));
    cancelButton_.signal_clicked().connect(sigc::mem_fun(*this, &ReminderWindow::Cancel));

    // No default and no cancel button: Enter and Esc do nothing of their own here.
    SetTabOrder({&enableButton_, &cancelButton_, &textEntry_, &hoursEntry_, &minutesEntry_, &disableButton_});
    canvas_.show_all();
    enableButton_.grab_focus();
}

void ReminderWindow::PlaceText() {
    PlaceCaption(textLabel_, "lblPodsjeti", "Remind me:", 120, 90, 2400, 255);
    PlaceEntry(textEntry_, "txtText", "Remind me:", 120, 375, 4440, 345);
    textEntry_.set_text("Disconnect");  // only a suggestion; nothing gives it a meaning
    textEntry_.set_max_length(kReminderTextLength);
    textEntry_.set_width_chars(1);
    textLabel_.set_mnemonic_widget(textEntry_);
}

void ReminderWindow::PlaceTime() {
    timeFrame_.set_name("fraVrijeme");
    Place(timeFrame_, 120, 795, 4440, 810);
    struct Field {
        Gtk::Entry* entry;
        const char* name;
        const char* spoken;
        int left;
        Gtk::Label* unit;
        const char* unitName;
        const char* unitText;
        int unitLeft;
    };
    const Field fields[] = {
        {&hoursEntry_, "txtSat", "Time left: hours", 360, &hoursLabel_, "lblSat", "h", 1320},
        {&minutesEntry_, "txtMinuta", "Time left: minutes", 1680, &minutesLabel_, "lblMinuta", "m", 2640},
    };
    for (const Field& f : fields) {
        PlaceEntry(*f.entry, f.name, f.spoken, f.left, 1095, 900, 345);
        f.entry->set_text("0");
        f.entry->set_alignment(1.0f);
        f.entry->set_width_chars(1);  // its design width, not the theme's
        PlaceCaption(*f.unit, f.unitName, f.unitText, f.unitLeft, 1140, 240, 255);
        f.entry->signal_changed().connect([this] { MarkProblem(nullptr, ""); });
    }
}

// Room beside the fields, inside the frame, for what is wrong with them; empty until then.
void ReminderWindow::PlaceProblemLine() {
    problemLabel_.set_name("lblProblem");
    problemLabel_.set_xalign(0.0f);
    problemLabel_.set_line_wrap(true);
    Pango::AttrList red;
    auto colour = Pango::Attribute::create_attr_foreground(0xB000, 0, 0);
    red.insert(colour);
    problemLabel_.set_attributes(red);
    problemLabel_.get_accessible()->set_name(" ");
    Place(problemLabel_, 2940, 975, 1560, 570);
}

void ReminderWindow::Load() {
    companion::ArmVoice(host_, voiceTimer);
    if (!countdown_.timer.Enabled()) disableButton_.set_sensitive(false);
    try {
        settings::LineFileReader file(TextFile(host_));
        // A line far too long for a reminder text (a foreign file) is passed over unread.
        if (auto text = file.ReadLine(settings::kLongestLine)) textEntry_.set_text(*text);
    } catch (const settings::FileError&) {
        // Missing or empty: the suggested text stays.
    }
    atOpening_ = textEntry_.get_text();
}

void ReminderWindow::Enable() {
    ReminderSpan span = ReminderMinutes(hoursEntry_.get_text().raw(), minutesEntry_.get_text().raw());
    // Input that starts nothing changes nothing and keeps the window open; the box at fault
    // is selected and the line beside the fields says what to correct.
    if (span.notANumber != ReminderSpan::kNone) {
        const bool hours = span.notANumber == ReminderSpan::kHours;
        MarkProblem(hours ? &hoursEntry_ : &minutesEntry_, hours ? kHoursNotANumber : kMinutesNotANumber);
        return;
    }
    if (!span.minutes) {
        const bool hours = span.outOfRange == ReminderSpan::kHours;
        MarkProblem(hours ? &hoursEntry_ : &minutesEntry_, hours ? kHoursOutOfRange : kTimeTooLong);
        return;
    }
    countdown_.minutesLeft = *span.minutes;
    if (countdown_.minutesLeft == 0) {
        MarkProblem(&hoursEntry_, kNoTime);
        return;
    }
    countdown_.Start();
    Close();
}

void ReminderWindow::MarkProblem(Gtk::Entry* box, const char* problem) {
    problemLabel_.set_text(problem);
    problemLabel_.get_accessible()->set_name(*problem ? problem : " ");
    for (Gtk::Entry* field : {&hoursEntry_, &minutesEntry_})
        field->get_accessible()->set_description(field == box ? problem : "");
    if (!box) return;
    box->grab_focus();
    box->select_region(0, -1);
    box->error_bell();
}

void ReminderWindow::Disable() { countdown_.Stop(); }

void ReminderWindow::Cancel() { Close(); }

void ReminderWindow::OnClose() {
    // One line: a line break pasted into the box would cut the text short at the next reading.
    std::string text = textEntry_.get_text();
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    countdown_.alarmText = text;
    try {
        settings::WriteLineFile(TextFile(host_), {text});
    } catch (const settings::FileError& e) {
        // The running reminder has its text all the same; when the next opening would not
        // show it, the user is told so.
        if (text != atOpening_) companion::ShowFileWarning(*this, e, "ReminderWarning");
    }
}

std::vector<const companion::CommandWord*> ReminderWindow::VoiceWords() { return companion::WordsOf(kVoiceWords); }

void ReminderWindow::OnVoiceTick() { companion::PollVoice(host_, *this, kVoiceWords, true); }

}  // namespace orvalis::reminder
