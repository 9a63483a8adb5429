#include "windows/download_manager/download_manager_window.h"

#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <algorithm>

#include "desktop/twips.h"
#include "windows/companion/voice_poll.h"
#include "windows/download_manager/download_figures.h"
#include "windows/download_manager/download_folder.h"
#include "windows/download_manager/download_folders.h"
#include "windows/download_manager/reason_label.h"
#include "windows/download_manager/unfinished_downloads.h"

namespace orvalis::download_manager {

using desktop::TwipsToPixels;

namespace {

constexpr int kClientWidth = 6855, kClientHeight = 2910;
// The list shows this many pixels of rows at most; more rows scroll. With the design's part
// above it the window stays within a 1366 x 768 screen.
constexpr int kListHeight = 330;

// The window's voice words, tested in this order at every tick of its poller.
const companion::VoiceWord<DownloadManagerWindow> kVoiceWords[] = {
    {&companion::kOK, &DownloadManagerWindow::Download},
    {&companion::kCancel, &DownloadManagerWindow::Cancel},
};

// A label of the design's part: its widget name, its text, and what a screen reader calls it
// ("" for a caption, which speaks for itself).
struct LabelSetUp {
    Gtk::Label* label;
    const char* name;
    const char* text;
    const char* accessibleName;
};

void SetUpLabel(const LabelSetUp& s) {
    s.label->set_name(s.name);
    s.label->set_text(s.text);
    if (*s.accessibleName) s.label->get_accessible()->set_name(s.accessibleName);
}

}  // namespace

DownloadManagerWindow::DownloadManagerWindow(companion::MainWindowHost& host, int idleLimitSeconds, int simultaneous)
    : CompanionWindow(host, {"frmDownloader", "Download manager", kClientWidth, kClientHeight, 1000}),
      viewJob_(host, idleLimitSeconds),
      speedTimer(viewJob_.speedTimer),
      connection(viewJob_.connection),
      receivedKilobytes(viewJob_.receivedKilobytes),
      speed(viewJob_.speed),
      idleLimitSeconds_(idleLimitSeconds),
      queue_(simultaneous) {
    BuildControls();
    ConnectHandlers();
    Load();
}

DownloadManagerWindow::~DownloadManagerWindow() {
    // Gone without closing (its owner went first): the downloads stop all the same, and the
    // parts written stay.
    RunClosingSteps();
}

std::vector<const companion::CommandWord*> DownloadManagerWindow::VoiceWords() {
    return companion::WordsOf(kVoiceWords);
}

void DownloadManagerWindow::BuildControls() {
    // Never modal, and a fixed single border with a minimise box and no maximise box.
    set_modal(false);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_NORMAL);
    set_position(Gtk::WIN_POS_NONE);
    set_border_width(0);
    SetProgramIcon();
    gtk_box_set_child_packing(get_content_area()->gobj(), GTK_WIDGET(canvas_.gobj()), FALSE, FALSE, 0, GTK_PACK_START);
    canvas_.set_name("canvas");
    PlaceDesignControls();
    canvas_.show_all();
    BuildBelow();
}

void DownloadManagerWindow::PlaceDesignControls() {
    PlaceCaption(urlLabel_, "Label1", "Enter URL:", 120, 120, 2670, 195);
    PlaceEntry(urlEntry_, "txtURL", "Enter URL:", 120, 360, 6615, 285);
    urlLabel_.set_mnemonic_widget(urlEntry_);

    saveInFrame_.set_name("fraSaveIn");
    saveInFrame_.SetSize(3255, 1455);
    Place(saveInFrame_, 120, 720, 3255, 1455);
    saveInBox_.set_name("Picture1");
    saveInBox_.get_accessible()->set_name("Save in");
    saveInFrame_.Place(saveInBox_, 480, 480, 2655, 675);
    fileNameEntry_.set_name("txtFilename");
    fileNameEntry_.set_text(DownloadFolder());
    fileNameEntry_.get_accessible()->set_name("Save in");
    saveInBox_.put(fileNameEntry_, TwipsToPixels(120), TwipsToPixels(120));
    fileNameEntry_.set_size_request(TwipsToPixels(2415), TwipsToPixels(285));
    // The theme's entries ask for 150 pixels of text at least; these are narrower by design.
    for (Gtk::Entry* entry : {&urlEntry_, &fileNameEntry_}) entry->set_width_chars(0);
    // The folder chooser, beside the name, in the frame's margin.
    chooseFolderButton_.set_name("cmdChooseFolder");
    chooseFolderButton_.set_label("...");
    chooseFolderButton_.set_tooltip_text("Choose the folder");
    chooseFolderButton_.get_accessible()->set_name("Choose the folder");
    saveInFrame_.Place(chooseFolderButton_, 90, 600, 390, 285);

    PlaceStatusFrame();
    PlaceButtons();
}

void DownloadManagerWindow::PlaceStatusFrame() {
    statusFrame_.set_name("fraStatus");
    statusFrame_.SetSize(3255, 2055);
    Place(statusFrame_, 3480, 720, 3255, 2055);
    struct InFrame {
        LabelSetUp setUp;
        int left, top, width, height;
    };
    const InFrame labels[] = {
        {{&progressLabel_, "lblDownloadStatus", kInitialProgressText, "Downloaded"}, 120, 240, 3015, 255},
        {{&statusCaption_, "Label2", "Status:", ""}, 120, 960, 615, 255},
        {{&statusLabel_, "lblStatus", kWaitingText, "Status"}, 840, 960, 2295, 255},
        {{&speedCaption_, "Label3", "Speed:", ""}, 120, 1440, 615, 255},
        {{&speedLabel_, "lblBrzina", "0", "Speed"}, 840, 1440, 2175, 255},
        {{&speedUnitLabel_, "Label4", "KB/s", ""}, 2520, 1440, 615, 255},
    };
    for (const InFrame& l : labels) {
        SetUpLabel(l.setUp);
        statusFrame_.Place(*l.setUp.label, l.left, l.top, l.width, l.height);
        l.setUp.label->set_xalign(0.0f);
        l.setUp.label->set_yalign(0.0f);
        l.setUp.label->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    progressPicture_.set_name("picProgress");
    progressPicture_.get_accessible()->set_name("Download progress");
    statusFrame_.Place(progressPicture_, 120, 600, 3015, 255);
}

void DownloadManagerWindow::PlaceButtons() {
    downloadButton_.set_name("cmdFetch");
    downloadButton_.set_label("Download");
    downloadButton_.set_tooltip_text("(OK)");
    downloadButton_.get_accessible()->set_name("Download (OK)");
    Place(downloadButton_, 120, 2400, 1455, 375);
    cancelButton_.set_name("cmdPrekini");
    cancelButton_.set_label("Cancel");
    cancelButton_.set_tooltip_text("(Cancel)");
    cancelButton_.get_accessible()->set_name("Cancel (Cancel)");
    Place(cancelButton_, 1680, 2400, 1575, 375);
    for (Gtk::Button* button : {&downloadButton_, &cancelButton_, &chooseFolderButton_})
        button->set_focus_on_click(false);
}

// Below the design's part: the reason, in full, wrapped to the window's width; then the list.
void DownloadManagerWindow::BuildBelow() {
    below_.set_name("below");
    get_content_area()->pack_start(below_, Gtk::PACK_SHRINK);
    // As wide as the window less its margins.
    SetUpReasonLabel(reasonLabel_, TwipsToPixels(kClientWidth) - 16);
    reasonLabel_.set_margin_start(8);
    reasonLabel_.set_margin_end(8);
    reasonLabel_.set_margin_bottom(6);
    reasonLabel_.get_accessible()->set_name("Why");
    below_.pack_start(reasonLabel_, Gtk::PACK_SHRINK);
    rowsScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    rowsScroll_.set_propagate_natural_height(true);
    rowsScroll_.set_max_content_height(kListHeight);
    rowsScroll_.set_margin_start(8);
    rowsScroll_.set_margin_end(8);
    rowsScroll_.set_margin_bottom(8);
    rowsScroll_.add(rowsBox_);
    rowsScroll_.get_accessible()->set_name("Downloads");
    rowsScroll_.show_all();
    rowsScroll_.set_no_show_all(true);
    rowsScroll_.hide();
    below_.pack_start(rowsScroll_, Gtk::PACK_SHRINK);
    below_.show();
}

void DownloadManagerWindow::ConnectHandlers() {
    urlEntry_.signal_changed().connect(sigc::mem_fun(*this, &DownloadManagerWindow::OnUrlChanged));
    downloadButton_.signal_clicked().connect(sigc::mem_fun(*this, &DownloadManagerWindow::Download));
    cancelButton_.signal_clicked().connect(sigc::mem_fun(*this, &DownloadManagerWindow::Cancel));
    chooseFolderButton_.signal_clicked().connect(sigc::mem_fun(*this, &DownloadManagerWindow::ChooseFolder));
    BindViewJob();
    queue_.SignalStarted().connect([this](DownloadJob& job) {
        if (&job == &viewJob_) ShowFilename(job.FinalName());
        DropUnfinishedOf(job);
    });
}

void DownloadManagerWindow::BindViewJob() {
    viewJob_.SignalStatus().connect(sigc::mem_fun(*this, &DownloadManagerWindow::ShowViewStatus));
    viewJob_.SignalProgress().connect(sigc::mem_fun(*this, &DownloadManagerWindow::ShowViewProgress));
    viewJob_.SignalCleared().connect([this] { progressPicture_.Clear(); });
    viewJob_.SignalSpeed().connect([this] { speedLabel_.set_text(NumberText(viewJob_.SpeedKBs())); });
    viewJob_.SignalEnded().connect([this](bool whole) { DownloadEnded(viewJob_, whole); });
}

// --- load and unload ----------------------------------------------------------------------

void DownloadManagerWindow::Load() {
    urlEntry_.set_text(host_.AddressText());
    speed.Reset();
    companion::ArmVoice(host_, voiceTimer);
    ListUnfinished();
}

void DownloadManagerWindow::OnClose() {
    if (chooser_) chooser_->hide();
    // Releasing a connection closes its socket and its file and raises no event; a name
    // reserved for a download that never wrote a byte goes with it.
    viewJob_.Release();
    for (auto& job : jobs_) job->Release();
}

void DownloadManagerWindow::Cancel() { Close(); }

void DownloadManagerWindow::OnLeftScreen() { closed_.emit(); }

void DownloadManagerWindow::OnVoiceTick() { companion::PollVoice(host_, *this, kVoiceWords, true); }

// --- showing --------------------------------------------------------------------------------

void DownloadManagerWindow::ShowModeless() {
    // A window group of its own: a modal window of the program (another companion window)
    // blocks only the windows of its group, so this one stays usable over it.
    ownGroup_ = Gtk::WindowGroup::create();
    ownGroup_->add_window(*this);
    show();
    present();
}

bool DownloadManagerWindow::TakeAddress(const std::string& address) {
    if (!IsOpen()) return false;
    if (viewJob_.Downloading()) {
        AddDownload(address);
        return true;
    }
    // The download on show keeps a row of its own in the list (a copy of how it ended).
    if (viewJob_.Used()) {
        auto done = std::make_unique<DownloadJob>(host_, idleLimitSeconds_);
        done->ShowEnded(viewJob_);
        DownloadJob& job = *done;
        jobs_.push_back(std::move(done));
        job.SignalEnded().connect([this, &job](bool whole) { DownloadEnded(job, whole); });
        RemoveRow(viewJob_);
        AddRow(job);
    }
    urlEntry_.set_text(address);
    // The previous download's file is the user's now, like any other.
    viewJob_.ForgetLastFile();
    progressPicture_.Clear();
    progressLabel_.set_text(kInitialProgressText);
    ShowViewStatus();
    speedLabel_.set_text("0");
    UpdateList();
    return true;
}

DownloadJob& DownloadManagerWindow::AddDownload(const std::string& address) {
    auto owned = std::make_unique<DownloadJob>(host_, idleLimitSeconds_);
    DownloadJob& job = *owned;
    jobs_.push_back(std::move(owned));
    job.SignalEnded().connect([this, &job](bool whole) { DownloadEnded(job, whole); });
    AddRow(job);
    if (queue_.Request(job, address, ProposedFilename(Folder(), address))) DropUnfinishedOf(job);
    UpdateList();
    return job;
}

// --- the list -------------------------------------------------------------------------------

std::vector<DownloadRow*> DownloadManagerWindow::Rows() const {
    std::vector<DownloadRow*> rows;
    for (const auto& row : rows_) rows.push_back(row.get());
    return rows;
}

DownloadRow& DownloadManagerWindow::AddRow(DownloadJob& job) {
    auto row = std::make_unique<DownloadRow>(job);
    DownloadRow& r = *row;
    r.SignalCancel().connect([&job] { job.Stop(); });
    r.SignalResume().connect([this, &job] { Resume(job); });
    rowsBox_.pack_start(r, Gtk::PACK_SHRINK);
    rows_.push_back(std::move(row));
    return r;
}

void DownloadManagerWindow::RemoveRow(DownloadJob& job) {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return &row->Job() == &job; });
    if (it == rows_.end()) return;
    rowsBox_.remove(**it);
    rows_.erase(it);
}

void DownloadManagerWindow::UpdateList() {
    // The download on show has its row once it is under way; the list shows when it holds
    // anything besides that one.
    const bool viewRow = std::any_of(rows_.begin(), rows_.end(), [&](const auto& r) { return &r->Job() == &viewJob_; });
    if (viewJob_.Used() && !viewRow) {
        AddRow(viewJob_);
        // First in the list: the one the window shows above it.
        rowsBox_.reorder_child(*rows_.back(), 0);
    }
    const std::size_t others = rows_.size() - (viewJob_.Used() ? 1 : 0);
    rowsScroll_.set_visible(others > 0);
}

void DownloadManagerWindow::ListUnfinished() {
    for (const std::string& folder : FoldersOfDownloads(host_.SettingsFolder())) {
        for (const UnfinishedDownload& u : FindUnfinishedDownloads(folder)) {
            auto owned = std::make_unique<DownloadJob>(host_, idleLimitSeconds_);
            DownloadJob& job = *owned;
            jobs_.push_back(std::move(owned));
            job.ShowUnfinished(u.url, u.final, u.have, u.length);
            job.SignalEnded().connect([this, &job](bool whole) { DownloadEnded(job, whole); });
            AddRow(job);
        }
    }
    UpdateList();
}

void DownloadManagerWindow::DropUnfinishedOf(DownloadJob& started) {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        DownloadJob& job = **it;
        if (&job != &started && !job.Downloading() && job.StatusText() == kUnfinishedText &&
            job.PartName() == started.PartName()) {
            RemoveRow(job);
            queue_.Forget(job);
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
    UpdateList();
}

void DownloadManagerWindow::Resume(DownloadJob& job) {
    if (&job == &viewJob_) {
        Download();
        return;
    }
    if (queue_.Request(job, job.Url(), job.FinalName())) DropUnfinishedOf(job);
}

bool DownloadManagerWindow::InFront() const { return is_active() || (chooser_ && chooser_->is_active()); }

void DownloadManagerWindow::DownloadEnded(DownloadJob& job, bool whole) {
    // Whoever is not looking at the window hears of it from the desktop.
    if (whole && !InFront()) host_.NotifyDownloadFinished(job.FinalName());
}

// --- controls ---------------------------------------------------------------------------------

std::string DownloadManagerWindow::Folder() const { return chosenFolder_.empty() ? DownloadFolder() : chosenFolder_; }

void DownloadManagerWindow::ShowFilename(const std::string& name) {
    if (fileNameEntry_.get_text() != name) fileNameEntry_.set_text(name);
    fileNameEntry_.set_tooltip_text(name);
    // The end of the path is the file's name: that is the part to see.
    if (!fileNameEntry_.has_focus()) fileNameEntry_.set_position(-1);
}

void DownloadManagerWindow::OnUrlChanged() { ShowFilename(ProposedFilename(Folder(), urlEntry_.get_text().raw())); }

void DownloadManagerWindow::ChooseFolder() {
    if (chooser_ && chooser_->get_visible()) {
        chooser_->present();
        return;
    }
    // Not run in a loop of its own: its answer comes as a response, like any other event.
    chooser_ = std::make_unique<Gtk::FileChooserDialog>(*this, "Save in", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    chooser_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser_->add_button("Select", Gtk::RESPONSE_ACCEPT);
    chooser_->set_modal(true);
    const std::string current = SaveInPath(Folder(), fileNameEntry_.get_text().raw());
    chooser_->set_current_folder(Glib::path_get_dirname(current));
    chooser_->signal_response().connect([this](int response) {
        if (response == Gtk::RESPONSE_ACCEPT) {
            std::string folder = chooser_->get_filename();
            if (!folder.empty()) {
                if (folder.back() != '/') folder += '/';
                chosenFolder_ = folder;
                const std::string typed = SaveInPath(DownloadFolder(), fileNameEntry_.get_text().raw());
                std::string name = Glib::path_get_basename(typed);
                if (typed.empty() || typed.back() == '/') name = ProposedName(urlEntry_.get_text().raw());
                ShowFilename(folder + name);
            }
        }
        chooser_->hide();
    });
    if (ownGroup_) ownGroup_->add_window(*chooser_);
    chooser_->show();
}

void DownloadManagerWindow::Download() {
    if (!connection) return;
    const std::string url = urlEntry_.get_text().raw();
    const std::string typed = fileNameEntry_.get_text().raw();
    if (queue_.Request(viewJob_, url, typed)) {
        if (!connection) return;  // its failure's handler may have closed the window
        ShowFilename(viewJob_.FinalName());
        DropUnfinishedOf(viewJob_);
    } else {
        ShowFilename(viewJob_.FinalName());
    }
    UpdateList();
}

// --- the download on show ---------------------------------------------------------------------

void DownloadManagerWindow::ShowViewStatus() {
    const std::string& text = viewJob_.StatusText();
    // A whole file whose name was taken meanwhile went to the next free one.
    if (viewJob_.Succeeded()) ShowFilename(viewJob_.FinalName());
    if (statusLabel_.get_text() != text) statusLabel_.set_text(text);
    // Why it failed (or where a resumed download goes on): below, in plain view, and for
    // whoever hovers over the state or asks a screen reader.
    const std::string& reason = viewJob_.Reason();
    if (reason.empty())
        statusLabel_.set_has_tooltip(false);
    else
        statusLabel_.set_tooltip_text(reason);
    statusLabel_.get_accessible()->set_description(reason);
    reasonLabel_.set_text(reason);
    reasonLabel_.set_visible(!reason.empty());
}

void DownloadManagerWindow::ShowViewProgress() {
    progressLabel_.set_text(viewJob_.ProgressText());
    if (viewJob_.Length() > 0) progressPicture_.FillBox(viewJob_.ReceivedBytes(), viewJob_.Length());
}

}  // namespace orvalis::download_manager
