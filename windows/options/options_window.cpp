#include "windows/options/options_window.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include <cmath>
#include <utility>

#include "core/numeric_value.h"
#include "core/program_folder.h"
#include "core/settings/settings_files.h"
#include "desktop/desktop_registry.h"
#include "desktop/network_settings.h"
#include "desktop/twips.h"
#include "windows/companion/voice_poll.h"
#include "windows/options/delete_all_question.h"
#include "windows/options/file_association.h"

namespace orvalis::options {

namespace {

// Client area 5835 x 5610 twips, placed at 4515, 3885 twips from the screen's top left.
constexpr int kClientWidth = 5835, kClientHeight = 5610;
constexpr int kScreenLeft = 4515, kScreenTop = 3885;

using companion::DesignPlace;

// Frames, and the places of the controls inside them (relative to the frame's top left).
constexpr DesignPlace kMyPageFrame{90, 60, 5655, 1665};
constexpr DesignPlace kStatusBarFrame{90, 1830, 5655, 975};
constexpr DesignPlace kHistoryFrame{90, 2910, 2745, 885};
constexpr DesignPlace kDownloaderFrame{2970, 2910, 2775, 885};
constexpr DesignPlace kExtensionsFrame{90, 3870, 5655, 1065};

constexpr DesignPlace In(const DesignPlace& frame, DesignPlace r) {
    return {frame.left + r.left, frame.top + r.top, r.width, r.height};
}

// The voice words of the window's poller, in the order they are tested.
const companion::VoiceWord<OptionsWindow> kVoiceWords[] = {
    {&companion::kOK, &OptionsWindow::Ok},
    {&companion::kCancel, &OptionsWindow::Cancel},
};

}  // namespace

OptionsWindow::OptionsWindow(companion::MainWindowHost& host, core::Registry* registry)
    : CompanionWindow(host, {"frmSetings", "Options", kClientWidth, kClientHeight, 500}),
      myPageFrame_("My Page"),
      myPageLabel_("Enter URL:"),
      networkSettingsButton_("Internet Settings"),
      statusBarFrame_("Status bar"),
      watchOption_("Show watch"),
      dateOption_("Show date"),
      historyFrame_("Page History"),
      deleteAllBox_("Delete all"),
      downloaderFrame_("Download manager"),
      downloaderBox_("Use Orvalis manager"),
      extensionsFrame_("Associate extensions"),
      htmlBox_("html"),
      htmBox_("htm"),
      shtmlBox_("shtml"),
      phpBox_("php"),
      okButton_("OK"),
      cancelButton_("Cancel"),
      teachVoiceButton_("Teach my voice"),
      registry_(registry) {
    BuildControls();
    ConnectHandlers();
    Load();
}

std::vector<const companion::CommandWord*> OptionsWindow::VoiceWords() { return companion::WordsOf(kVoiceWords); }

void OptionsWindow::BuildControls() {
    set_transient_for(host_.Window());
    // At a fixed place of the screen rather than over the main window.
    set_position(Gtk::WIN_POS_NONE);
    move(desktop::TwipsToPixels(kScreenLeft), desktop::TwipsToPixels(kScreenTop));
    set_border_width(0);
    SetProgramIcon();
    canvas_.set_name("canvas");
    PlaceControls();
    SetAccessibleNames();
    SetDefaultButton(okButton_);
    SetCancelButton(cancelButton_);
    SetTabOrder({&myPageEntry_, &networkSettingsButton_, &watchOption_, &dateOption_, &deleteAllBox_, &downloaderBox_,
                 &htmlBox_, &htmBox_, &shtmlBox_, &phpBox_, &okButton_, &cancelButton_, &teachVoiceButton_});
    canvas_.show_all();
    myPageEntry_.grab_focus();
}

void OptionsWindow::PlaceControls() {
    PlaceNamed({
        {&myPageFrame_, "Frame1", kMyPageFrame},
        {&statusBarFrame_, "Frame2", kStatusBarFrame},
        {&historyFrame_, "Frame3", kHistoryFrame},
        {&downloaderFrame_, "frameDownloader", kDownloaderFrame},
        {&extensionsFrame_, "Frame4", kExtensionsFrame},
        {&myPageLabel_, "Label1", In(kMyPageFrame, {150, 270, 5205, 345})},
        {&myPageEntry_, "TextMoja", {240, 570, 5205, 345}},
        {&networkSettingsButton_, "cmdInternetSet", In(kMyPageFrame, {150, 1050, 5205, 315})},
        {&watchOption_, "optSat", In(kStatusBarFrame, {420, 360, 2475, 345})},
        {&dateOption_, "optDatum", In(kStatusBarFrame, {3060, 360, 2475, 345})},
        {&deleteAllBox_, "chkIzbrisi", In(kHistoryFrame, {450, 300, 1155, 315})},
        {&downloaderBox_, "chkDownloader", In(kDownloaderFrame, {180, 330, 2415, 285})},
        {&htmlBox_, "chkHTML", In(kExtensionsFrame, {420, 270, 2055, 195})},
        {&htmBox_, "chkHTM", In(kExtensionsFrame, {420, 570, 2175, 255})},
        {&shtmlBox_, "chkSHTML", In(kExtensionsFrame, {3030, 300, 2565, 225})},
        {&phpBox_, "chkPHP", In(kExtensionsFrame, {3030, 570, 2115, 255})},
        {&okButton_, "CmdOK", {1560, 5070, 1305, 435}},
        {&cancelButton_, "CmdCansel", {2940, 5070, 1305, 435}},
        // Beside them, in the row's free end: the recogniser's lesson.
        {&teachVoiceButton_, "cmdTeachVoice", {4320, 5070, 1425, 435}},
    });

    myPageLabel_.set_xalign(0.0f);
    myPageLabel_.set_yalign(0.0f);
    myPageEntry_.set_has_frame(true);
    myPageEntry_.set_activates_default(true);
    myPageLabel_.set_mnemonic_widget(myPageEntry_);
    dateOption_.join_group(watchOption_);
    watchOption_.set_active(true);
    deleteAllBox_.SetValue(0);
    downloaderBox_.SetValue(1);
    // Captions centred on their boxes' height rather than lined up by baseline with the
    // indicator, which would make a box a pixel taller than its place.
    for (Gtk::CheckButton* b : std::initializer_list<Gtk::CheckButton*>{
             &watchOption_, &dateOption_, &deleteAllBox_, &downloaderBox_, &htmlBox_, &htmBox_, &shtmlBox_, &phpBox_})
        b->get_child()->set_valign(Gtk::ALIGN_CENTER);
    okButton_.set_tooltip_text("(OK)");
    cancelButton_.set_tooltip_text("(Cancel)");
    teachVoiceButton_.set_tooltip_text("(Say each voice command twice, so that your voice is heard best)");
}

// What a screen reader says: the caption, for the controls that show one; the text box is
// named by its label; frames by their captions.
void OptionsWindow::SetAccessibleNames() {
    myPageEntry_.get_accessible()->set_name("Enter URL:");
    for (Gtk::Frame* f : {&myPageFrame_, &statusBarFrame_, &historyFrame_, &downloaderFrame_, &extensionsFrame_})
        f->get_accessible()->set_name(f->get_label());
    for (Gtk::Button* b : std::initializer_list<Gtk::Button*>{&networkSettingsButton_, &watchOption_, &dateOption_,
                                                              &deleteAllBox_, &downloaderBox_, &htmlBox_, &htmBox_,
                                                              &shtmlBox_, &phpBox_, &okButton_, &cancelButton_,
                                                              &teachVoiceButton_})
        b->get_accessible()->set_name(b->get_label());
}

void OptionsWindow::ConnectHandlers() {
    okButton_.signal_clicked().connect(sigc::mem_fun(*this, &OptionsWindow::Ok));
    cancelButton_.signal_clicked().connect(sigc::mem_fun(*this, &OptionsWindow::Cancel));
    networkSettingsButton_.signal_clicked().connect(sigc::mem_fun(*this, &OptionsWindow::OpenNetworkSettings));
    teachVoiceButton_.signal_clicked().connect(sigc::mem_fun(*this, &OptionsWindow::TeachVoice));
}

void OptionsWindow::TeachVoice() {
    if (Closed()) return;
    if (lesson_) {
        lesson_->present();
        return;
    }
    // Not a modal loop: the lesson is shown over this window, and its closing comes as an event.
    lesson_ = std::make_unique<teach_voice::TeachVoiceWindow>(host_);
    lesson_->set_transient_for(*this);
    lesson_->signal_hide().connect([this] {
        // Not from inside the lesson's own signal: it goes once the signal has returned (never
        // after this window, which the connection is tracked by).
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &OptionsWindow::DropLesson));
    });
    lesson_->show();
}

void OptionsWindow::DropLesson() {
    if (lesson_ && !lesson_->get_visible()) lesson_.reset();
}

core::Registry& OptionsWindow::Registry() {
    if (registry_) return *registry_;
    if (!ownRegistry_) ownRegistry_ = std::make_unique<desktop::DesktopRegistry>();
    return *ownRegistry_;
}

// Load: any failure ends it quietly where it happens; the window opens all the same.
void OptionsWindow::Load() {
    companion::ArmVoice(host_, voiceTimer);
    settings::MojaLines moja = settings::ReadMoja(host_.SettingsFolder());
    if (!moja.myPage) return;
    myPageEntry_.set_text(*moja.myPage);
    if (!moja.clockMode || !moja.downloader) return;
    // Rounded to a whole number, halves to the even neighbour (the default rounding mode).
    double value = std::nearbyint(core::NumericValue(*moja.downloader));
    if (value == 0.0 || value == 1.0 || value == 2.0) downloaderBox_.SetValue(static_cast<int>(value));
}

void OptionsWindow::AssociateExtension(const std::string& extension) {
    FileAssociation association(Registry());
    association.Title = extension + " File";
    association.Class = kAssociationClass;
    association.Extension = "." + extension;
    association.AppCommand = core::InFolder(host_.ProgramFolder(), kProgramFile);
    association.DefaultIcon = core::InFolder(host_.ProgramFolder(), kIconFile);
    association.Associate();
}

// OK: with "Delete all" ticked it asks first (below); any failure ends it quietly at the
// failing step; the steps done stay done and the window stays open, so the user can mend the
// cause and press OK again.
void OptionsWindow::Ok() {
    if (Closed()) return;
    if (question_) {  // already asked: the question is the answer to wait for
        question_->present();
        return;
    }
    if (deleteAllBox_.Value() == 1) {
        AskDeleteAll();
        return;
    }
    ApplyOk(false, 0);
}

void OptionsWindow::AskDeleteAll() {
    // Not a modal loop: the question is shown, and its answer comes as an event.
    question_ = std::make_unique<DeleteAllQuestion>(*this);
    question_->signal_response().connect([this](int response) {
        const unsigned kinds = question_->WebsiteDataKinds();
        DropQuestion();
        // Cancel keeps everything, this window open with it.
        if (response == Gtk::RESPONSE_OK) ApplyOk(true, kinds);
    });
    question_->show();
}

void OptionsWindow::DropQuestion() {
    if (!question_) return;
    question_->hide();
    // Destroyed once its own signal has finished.
    Glib::signal_idle().connect_once([question = std::shared_ptr<DeleteAllQuestion>(std::move(question_))] {});
}

void OptionsWindow::ApplyOk(bool deleteHistory, unsigned websiteData) {
    const std::string& folder = host_.SettingsFolder();
    try {
        const std::pair<ValueCheckBox*, const char*> extensions[] = {
            {&htmlBox_, "html"}, {&htmBox_, "htm"}, {&shtmlBox_, "shtml"}, {&phpBox_, "php"}};
        for (const auto& [box, extension] : extensions)
            if (box->Value() == 1) AssociateExtension(extension);
        settings::WriteMoja(folder, myPageEntry_.get_text(), watchOption_.get_active(), downloaderBox_.Value());
        host_.SetDownloadSwitch(downloaderBox_.Value() != 0);
        host_.SetClockStyle(watchOption_.get_active() ? desktop::kPanelTime : desktop::kPanelDate);
        if (deleteHistory) {
            host_.ClearHistory();
            // An empty history is an empty file: no blank line that a later start would read
            // back as an entry.
            settings::WriteHistory(folder, {});
            if (websiteData != 0) {
                // The engine clears in its own time; the browser lives as long as the main
                // window, which hears how it went.
                companion::MainWindowHost* host = &host_;
                host_.Browser().ClearWebsiteData(websiteData, [host](bool cleared) {
                    if (!cleared) host->SetStatusText(kWebsiteDataNotClearedText);
                });
            }
        }
    } catch (const std::exception&) {
        return;
    }
    Close();
}

void OptionsWindow::Cancel() { Close(); }

void OptionsWindow::OpenNetworkSettings() {
    switch (desktop::StartNetworkSettingsPanel()) {
        case desktop::PanelStart::kStarted: break;
        case desktop::PanelStart::kNotInstalled: host_.SetStatusText(kNoSettingsPanelText); break;
        case desktop::PanelStart::kFailed: host_.SetStatusText(kSettingsPanelFailedText); break;
    }
}

void OptionsWindow::OnVoiceTick() { companion::PollVoice(host_, *this, kVoiceWords, true); }

void OptionsWindow::OnClose() {
    DropQuestion();
    // An open lesson ends with this window (it lets the main window's recogniser go).
    lesson_.reset();
}

bool OptionsWindow::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: {
            // Enter presses the default button, unless the focus is on another push button,
            // which Enter presses instead.
            Gtk::Widget* focus = get_focus();
            if (focus == &networkSettingsButton_ || focus == &cancelButton_ || focus == &teachVoiceButton_) break;
            okButton_.clicked();
            return true;
        }
        default: break;
    }
    return CompanionWindow::on_key_press_event(event);
}

}  // namespace orvalis::options
