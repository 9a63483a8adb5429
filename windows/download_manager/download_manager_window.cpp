#include "windows/download_manager/download_manager_window.h"

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "windows/download_manager/download_figures.h"
#include "windows/download_manager/download_folder.h"
#include "windows/download_manager/download_folders.h"
#include "windows/download_manager/unfinished_downloads.h"
#include "core/folder_lookup.h"
#include "desktop/twips.h"

namespace orvalis::download_manager {

using platform::TwipsToPixels;

namespace {

constexpr int kClientWidth = 6855, kClientHeight = 2910;
// The list shows this many pixels of rows at most; more rows scroll. With the design's part
// above it the window stays within a 1366 x 768 screen.
constexpr int kListHeight = 330;

// The window's voice words, tested in this order at every tick of its poller.
struct VoiceWord {
    const char* word;
    void (frmDownloader::*action)();
};
constexpr VoiceWord kVoiceWords[] = {
    {"OK", &frmDownloader::Download},
    {"Cancel", &frmDownloader::Cancel},
    {"cancel", &frmDownloader::Cancel},
};

// A recognised phrase as the pollers compare it: the text with its outer spaces removed
// (other blank characters stay).
std::string SpeechKey(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Escape would close the dialog through its "close" key binding; neither Enter nor Escape
// does anything in this window.
void StopCloseBinding(GtkDialog* dialog, gpointer) { g_signal_stop_emission_by_name(dialog, "close"); }

// Cyan window, frames and labels; light cyan buttons with a flat face; the text boxes and
// labels at their design heights, which the theme's padding would otherwise exceed. One
// provider for every window of the kind.
constexpr char kStyle[] = R"css(
#frmDownloader, #frmDownloader #canvas, #frmDownloader #below { background-color: #00FFFF; }
#frmDownloader label, #frmDownloader entry, #frmDownloader button, #frmDownloader frame > label {
    font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmDownloader label { background-color: transparent; min-height: 0; }
#frmDownloader entry { min-height: 0; padding-top: 0; padding-bottom: 0; }
#frmDownloader frame > border { border-color: #008080; }
#frmDownloader button { background-color: #C0FFFF; background-image: none; padding: 0 4px; min-height: 0;
                        min-width: 0; }
#frmDownloader button:hover { background-color: #D8FFFF; }
#frmDownloader button:active { background-color: #A0F0F0; }
#frmDownloader #lblReason { color: #800000; }
#frmDownloader .download-row { background-color: #E0FFFF; border-bottom: 1px solid #008080; }
#frmDownloader .download-name { font-weight: bold; }
#frmDownloader progressbar trough, #frmDownloader progressbar progress { min-height: 8px; }
)css";

Glib::RefPtr<Gtk::CssProvider>& SharedStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    return provider;
}
int& StyleUsers() {
    static int users = 0;
    return users;
}

}  // namespace

frmDownloader::frmDownloader(companion::MainWindowHost& host, int idleLimitSeconds, int simultaneous)
    : viewJob_(host, idleLimitSeconds),
      tmBrzine(viewJob_.tmBrzine),
      RemoteFile(viewJob_.RemoteFile),
      receivedKB(viewJob_.receivedKB),
      speed(viewJob_.speed),
      host_(host),
      canvas_(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight)),
      idleLimitSeconds_(idleLimitSeconds),
      queue_(simultaneous) {
    BuildControls();
    ApplyStyle();
    ConnectHandlers();
    Form_Load();
}

frmDownloader::~frmDownloader() {
    // Gone without closing (its owner went first): the downloads stop all the same, and the
    // parts written stay.
    if (loaded_) Form_Unload();
    if (--StyleUsers() == 0) {
        Gtk::StyleContext::remove_provider_for_screen(get_screen(), SharedStyle());
        SharedStyle().reset();
    }
}

void frmDownloader::Place(Gtk::Widget& widget, int left, int top, int width, int height) {
    canvas_.put(widget, TwipsToPixels(left), TwipsToPixels(top));
    widget.set_size_request(TwipsToPixels(width), TwipsToPixels(height));
}

void frmDownloader::BuildControls() {
    set_name("frmDownloader");
    set_title("Download manager");
    // A fixed single border with a minimise box and no maximise box.
    set_resizable(false);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_NORMAL);
    set_border_width(0);
    std::string icon = platform::FindInFolderIgnoringCase(host_.ProgramFolder(), "Orvalis.png");
    if (!icon.empty()) {
        try {
            set_icon_from_file(icon);
        } catch (const Glib::Error&) {
        }
    }
    Gtk::Box* content = get_content_area();
    content->set_border_width(0);
    content->set_spacing(0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // No buttons of the dialog's own: its button row takes no room.
    if (Gtk::ButtonBox* actions = get_action_area()) {
        actions->set_no_show_all(true);
        actions->hide();
    }
#pragma GCC diagnostic pop
    content->pack_start(canvas_, Gtk::PACK_SHRINK);
    canvas_.set_name("canvas");
    canvas_.set_size_request(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));

    Label1.set_name("Label1");
    Label1.set_text("Enter URL:");
    Label1.set_xalign(0.0f);
    Place(Label1, 120, 120, 2670, 195);

    txtURL.set_name("txtURL");
    txtURL.get_accessible()->set_name("Enter URL:");
    Label1.set_mnemonic_widget(txtURL);
    Place(txtURL, 120, 360, 6615, 285);

    fraSaveIn.set_name("fraSaveIn");
    fraSaveIn.SetSize(3255, 1455);
    Place(fraSaveIn, 120, 720, 3255, 1455);
    Picture1.set_name("Picture1");
    Picture1.get_accessible()->set_name("Save in");
    fraSaveIn.Place(Picture1, 480, 480, 2655, 675);
    txtFilename.set_name("txtFilename");
    txtFilename.set_text(DownloadFolder());
    txtFilename.get_accessible()->set_name("Save in");
    Picture1.put(txtFilename, TwipsToPixels(120), TwipsToPixels(120));
    txtFilename.set_size_request(TwipsToPixels(2415), TwipsToPixels(285));
    // The theme's entries ask for 150 pixels of text at least; these are narrower by design.
    for (Gtk::Entry* entry : {&txtURL, &txtFilename}) entry->set_width_chars(0);
    // The folder chooser, beside the name, in the frame's margin.
    cmdChooseFolder.set_name("cmdChooseFolder");
    cmdChooseFolder.set_label("...");
    cmdChooseFolder.set_tooltip_text("Choose the folder");
    cmdChooseFolder.get_accessible()->set_name("Choose the folder");
    fraSaveIn.Place(cmdChooseFolder, 90, 600, 390, 285);

    fraStatus.set_name("fraStatus");
    fraStatus.SetSize(3255, 2055);
    Place(fraStatus, 3480, 720, 3255, 2055);
    lblDownloadStatus.set_name("lblDownloadStatus");
    lblDownloadStatus.set_text(kInitialProgressText);
    lblDownloadStatus.get_accessible()->set_name("Downloaded");
    fraStatus.Place(lblDownloadStatus, 120, 240, 3015, 255);
    picProgress.set_name("picProgress");
    picProgress.get_accessible()->set_name("Download progress");
    fraStatus.Place(picProgress, 120, 600, 3015, 255);
    Label2.set_name("Label2");
    Label2.set_text("Status:");
    fraStatus.Place(Label2, 120, 960, 615, 255);
    lblStatus.set_name("lblStatus");
    lblStatus.set_text(kWaitingText);
    lblStatus.get_accessible()->set_name("Status");
    fraStatus.Place(lblStatus, 840, 960, 2295, 255);
    Label3.set_name("Label3");
    Label3.set_text("Speed:");
    fraStatus.Place(Label3, 120, 1440, 615, 255);
    lblBrzina.set_name("lblBrzina");
    lblBrzina.set_text("0");
    lblBrzina.get_accessible()->set_name("Speed");
    fraStatus.Place(lblBrzina, 840, 1440, 2175, 255);
    Label4.set_name("Label4");
    Label4.set_text("KB/s");
    fraStatus.Place(Label4, 2520, 1440, 615, 255);
    for (Gtk::Label* label : {&lblDownloadStatus, &Label2, &lblStatus, &Label3, &lblBrzina, &Label4}) {
        label->set_xalign(0.0f);
        label->set_yalign(0.0f);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
    }

    cmdFetch.set_name("cmdFetch");
    cmdFetch.set_label("Download");
    cmdFetch.set_tooltip_text("(OK)");
    cmdFetch.get_accessible()->set_name("Download (OK)");
    Place(cmdFetch, 120, 2400, 1455, 375);
    cmdPrekini.set_name("cmdPrekini");
    cmdPrekini.set_label("Cancel");
    cmdPrekini.set_tooltip_text("(Cancel)");
    cmdPrekini.get_accessible()->set_name("Cancel (Cancel)");
    Place(cmdPrekini, 1680, 2400, 1575, 375);
    for (Gtk::Button* button : {&cmdFetch, &cmdPrekini, &cmdChooseFolder}) button->set_focus_on_click(false);
    canvas_.show_all();

    // Below the design's part: the reason, in full, wrapped to the window's width; then the list.
    below_.set_name("below");
    content->pack_start(below_, Gtk::PACK_SHRINK);
    lblReason.set_name("lblReason");
    lblReason.set_xalign(0.0f);
    lblReason.set_line_wrap(true);
    lblReason.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // As wide as the window less its margins, never wider (a wrapping label asks for the width
    // of its whole text otherwise), and as tall as its lines need.
    lblReason.set_size_request(TwipsToPixels(kClientWidth) - 16, -1);
    lblReason.set_max_width_chars((TwipsToPixels(kClientWidth) - 16) / 12);
    lblReason.set_selectable(true);
    lblReason.set_can_focus(false);
    lblReason.set_margin_start(8);
    lblReason.set_margin_end(8);
    lblReason.set_margin_bottom(6);
    lblReason.get_accessible()->set_name("Why");
    lblReason.set_no_show_all(true);
    below_.pack_start(lblReason, Gtk::PACK_SHRINK);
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

void frmDownloader::ApplyStyle() {
    if (StyleUsers()++ == 0) {
        SharedStyle() = Gtk::CssProvider::create();
        SharedStyle()->load_from_data(kStyle);
        Gtk::StyleContext::add_provider_for_screen(get_screen(), SharedStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

void frmDownloader::ConnectHandlers() {
    txtURL.signal_changed().connect(sigc::mem_fun(*this, &frmDownloader::txtURL_Change));
    cmdFetch.signal_clicked().connect(sigc::mem_fun(*this, &frmDownloader::cmdFetch_Click));
    cmdPrekini.signal_clicked().connect(sigc::mem_fun(*this, &frmDownloader::cmdPrekini_Click));
    cmdChooseFolder.signal_clicked().connect(sigc::mem_fun(*this, &frmDownloader::cmdChooseFolder_Click));
    timSpeech.SignalTick().connect(sigc::mem_fun(*this, &frmDownloader::timSpeech_Timer));
    // Before anything else that listens (a modal run's own handler among them), so the close
    // box always runs the unload.
    signal_delete_event().connect(sigc::mem_fun(*this, &frmDownloader::Form_Delete), false);
    g_signal_connect(gobj(), "close", G_CALLBACK(StopCloseBinding), nullptr);
    BindViewJob();
    queue_.SignalStarted().connect([this](DownloadJob& job) {
        if (&job == &viewJob_) ShowFilename(job.FinalName());
        DropUnfinishedOf(job);
    });
}

void frmDownloader::BindViewJob() {
    viewJob_.SignalStatus().connect(sigc::mem_fun(*this, &frmDownloader::ShowViewStatus));
    viewJob_.SignalProgress().connect(sigc::mem_fun(*this, &frmDownloader::ShowViewProgress));
    viewJob_.SignalCleared().connect([this] { picProgress.Clear(); });
    viewJob_.SignalSpeed().connect([this] { lblBrzina.set_text(NumberText(viewJob_.SpeedKBs())); });
    viewJob_.SignalEnded().connect([this](bool whole) { DownloadEnded(viewJob_, whole); });
}

// --- load and unload ----------------------------------------------------------------------

void frmDownloader::Form_Load() {
    txtURL.set_text(host_.AddressText());
    loaded_ = true;
    speed.Reset();
    companion::ArmVoice(host_, timSpeech);
    ListUnfinished();
}

void frmDownloader::Form_Unload() {
    loaded_ = false;
    timSpeech.SetEnabled(false);
    if (chooser_) chooser_->hide();
    // Releasing a connection closes its socket and its file and raises no event; a name
    // reserved for a download that never wrote a byte goes with it.
    viewJob_.Release();
    for (auto& job : jobs_) job->Release();
}

bool frmDownloader::Form_Delete(GdkEventAny*) {
    Cancel();
    return true;
}

void frmDownloader::Cancel() {
    if (loaded_) Form_Unload();
    if (get_visible()) {
        hide();
        closed_.emit();
    }
}

// --- showing --------------------------------------------------------------------------------

void frmDownloader::ShowModeless() {
    // A window group of its own: a modal window of the program (another companion window)
    // blocks only the windows of its group, so this one stays usable over it.
    ownGroup_ = Gtk::WindowGroup::create();
    ownGroup_->add_window(*this);
    show();
    present();
}

bool frmDownloader::TakeAddress(const std::string& address) {
    if (!loaded_) return false;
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
    txtURL.set_text(address);
    // The previous download's file is the user's now, like any other.
    viewJob_.ForgetLastFile();
    picProgress.Clear();
    lblDownloadStatus.set_text(kInitialProgressText);
    ShowViewStatus();
    lblBrzina.set_text("0");
    UpdateList();
    return true;
}

DownloadJob& frmDownloader::AddDownload(const std::string& address) {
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

std::vector<DownloadRow*> frmDownloader::Rows() const {
    std::vector<DownloadRow*> rows;
    for (const auto& row : rows_) rows.push_back(row.get());
    return rows;
}

DownloadRow& frmDownloader::AddRow(DownloadJob& job) {
    auto row = std::make_unique<DownloadRow>(job);
    DownloadRow& r = *row;
    r.SignalCancel().connect([&job] { job.Stop(); });
    r.SignalResume().connect([this, &job] { Resume(job); });
    rowsBox_.pack_start(r, Gtk::PACK_SHRINK);
    rows_.push_back(std::move(row));
    return r;
}

void frmDownloader::RemoveRow(DownloadJob& job) {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return &row->Job() == &job; });
    if (it == rows_.end()) return;
    rowsBox_.remove(**it);
    rows_.erase(it);
}

void frmDownloader::UpdateList() {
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

void frmDownloader::ListUnfinished() {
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

void frmDownloader::DropUnfinishedOf(DownloadJob& started) {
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

void frmDownloader::Resume(DownloadJob& job) {
    if (&job == &viewJob_) {
        Download();
        return;
    }
    if (queue_.Request(job, job.Url(), job.FinalName())) DropUnfinishedOf(job);
}

bool frmDownloader::InFront() const { return is_active() || (chooser_ && chooser_->is_active()); }

void frmDownloader::DownloadEnded(DownloadJob& job, bool whole) {
    // Whoever is not looking at the window hears of it from the desktop.
    if (whole && !InFront()) host_.NotifyDownloadFinished(job.FinalName());
}

// --- controls ---------------------------------------------------------------------------------

std::string frmDownloader::Folder() const { return chosenFolder_.empty() ? DownloadFolder() : chosenFolder_; }

void frmDownloader::ShowFilename(const std::string& name) {
    if (txtFilename.get_text() != name) txtFilename.set_text(name);
    txtFilename.set_tooltip_text(name);
    // The end of the path is the file's name: that is the part to see.
    if (!txtFilename.has_focus()) txtFilename.set_position(-1);
}

void frmDownloader::txtURL_Change() { ShowFilename(ProposedFilename(Folder(), txtURL.get_text().raw())); }

void frmDownloader::cmdChooseFolder_Click() {
    if (chooser_ && chooser_->get_visible()) {
        chooser_->present();
        return;
    }
    // Not run in a loop of its own: its answer comes as a response, like any other event.
    chooser_ = std::make_unique<Gtk::FileChooserDialog>(*this, "Save in", Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    chooser_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    chooser_->add_button("Select", Gtk::RESPONSE_ACCEPT);
    chooser_->set_modal(true);
    const std::string current = SaveInPath(Folder(), txtFilename.get_text().raw());
    chooser_->set_current_folder(Glib::path_get_dirname(current));
    chooser_->signal_response().connect([this](int response) {
        if (response == Gtk::RESPONSE_ACCEPT) {
            std::string folder = chooser_->get_filename();
            if (!folder.empty()) {
                if (folder.back() != '/') folder += '/';
                chosenFolder_ = folder;
                const std::string typed = SaveInPath(DownloadFolder(), txtFilename.get_text().raw());
                std::string name = Glib::path_get_basename(typed);
                if (typed.empty() || typed.back() == '/') name = ProposedName(txtURL.get_text().raw());
                ShowFilename(folder + name);
            }
        }
        chooser_->hide();
    });
    if (ownGroup_) ownGroup_->add_window(*chooser_);
    chooser_->show();
}

void frmDownloader::Download() {
    if (!RemoteFile) return;
    const std::string url = txtURL.get_text().raw();
    const std::string typed = txtFilename.get_text().raw();
    if (queue_.Request(viewJob_, url, typed)) {
        if (!RemoteFile) return;  // its failure's handler may have closed the window
        ShowFilename(viewJob_.FinalName());
        DropUnfinishedOf(viewJob_);
    } else {
        ShowFilename(viewJob_.FinalName());
    }
    UpdateList();
}

// --- timers -----------------------------------------------------------------------------------

void frmDownloader::timSpeech_Timer() {
    // Each comparison reads the recognised text afresh: an action may change it.
    bool acted = false;
    for (const VoiceWord& row : kVoiceWords)
        if (SpeechKey(host_.SpeechText()) == row.word) {
            (this->*row.action)();
            acted = true;
        }
    companion::DoneWithSpeech(host_, acted);
}

// --- the download on show ---------------------------------------------------------------------

void frmDownloader::ShowViewStatus() {
    const std::string& text = viewJob_.StatusText();
    // A whole file whose name was taken meanwhile went to the next free one.
    if (viewJob_.Succeeded()) ShowFilename(viewJob_.FinalName());
    if (lblStatus.get_text() != text) lblStatus.set_text(text);
    // Why it failed (or where a resumed download goes on): below, in plain view, and for
    // whoever hovers over the state or asks a screen reader.
    const std::string& reason = viewJob_.Reason();
    if (reason.empty())
        lblStatus.set_has_tooltip(false);
    else
        lblStatus.set_tooltip_text(reason);
    lblStatus.get_accessible()->set_description(reason);
    lblReason.set_text(reason);
    lblReason.set_visible(!reason.empty());
}

void frmDownloader::ShowViewProgress() {
    lblDownloadStatus.set_text(viewJob_.ProgressText());
    if (viewJob_.Length() > 0) picProgress.FillBox(viewJob_.ReceivedBytes(), viewJob_.Length());
}

}  // namespace orvalis::download_manager
