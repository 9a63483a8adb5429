#include "downloader/frm_downloader.h"

#include <gtkmm/box.h>
#include <gtkmm/buttonbox.h>
#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include "download/failure_codes.h"
#include "download/partial_download.h"
#include "downloader/download_figures.h"
#include "downloader/download_folder.h"
#include "downloader/fetchable_url.h"
#include "downloader/free_file_name.h"
#include "downloader/proxy_ini.h"
#include "platform/folder_lookup.h"
#include "platform/twips.h"

namespace orvalis::downloader {

using platform::TwipsToPixels;

namespace {

constexpr int kClientWidth = 6855, kClientHeight = 2910;
constexpr unsigned kProgressRefreshMs = 50;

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

// Why a download that received nothing for the idle limit was given up.
std::string IdleReason(int seconds) {
    return "No data for " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Escape would close the dialog through its "close" key binding; neither Enter nor Escape
// does anything in this window.
void StopCloseBinding(GtkDialog* dialog, gpointer) { g_signal_stop_emission_by_name(dialog, "close"); }

}  // namespace

frmDownloader::frmDownloader(host::MainWindowHost& host, int idleLimitSeconds)
    : host_(host),
      canvas_(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight)),
      idleLimitSeconds_(idleLimitSeconds) {
    BuildControls();
    ApplyStyle();
    ConnectHandlers();
    Form_Load();
}

frmDownloader::~frmDownloader() {
    // Gone without closing (its owner went first): the download stops all the same, and
    // the part written stays.
    if (loaded_) Form_Unload();
    Gtk::StyleContext::remove_provider_for_screen(get_screen(), css_);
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
    content->pack_start(canvas_, Gtk::PACK_EXPAND_WIDGET);
    canvas_.set_name("canvas");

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
    for (Gtk::Button* button : {&cmdFetch, &cmdPrekini}) button->set_focus_on_click(false);

    canvas_.show_all();
}

void frmDownloader::ApplyStyle() {
    // Cyan window, frames and labels; light cyan buttons with a flat face; the text boxes
    // and labels at their design heights, which the theme's padding would otherwise exceed.
    static constexpr char kStyle[] = R"css(
#frmDownloader, #frmDownloader #canvas { background-color: #00FFFF; }
#frmDownloader label, #frmDownloader entry, #frmDownloader button, #frmDownloader frame > label {
    font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmDownloader label { background-color: transparent; min-height: 0; }
#frmDownloader entry { min-height: 0; padding-top: 0; padding-bottom: 0; }
#frmDownloader frame > border { border-color: #008080; }
#frmDownloader button { background-color: #C0FFFF; background-image: none; padding: 0; min-height: 0;
                        min-width: 0; }
#frmDownloader button:hover { background-color: #D8FFFF; }
#frmDownloader button:active { background-color: #A0F0F0; }
)css";
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(kStyle);
    Gtk::StyleContext::add_provider_for_screen(get_screen(), css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void frmDownloader::ConnectHandlers() {
    txtURL.signal_changed().connect(sigc::mem_fun(*this, &frmDownloader::txtURL_Change));
    cmdFetch.signal_clicked().connect(sigc::mem_fun(*this, &frmDownloader::cmdFetch_Click));
    cmdPrekini.signal_clicked().connect(sigc::mem_fun(*this, &frmDownloader::cmdPrekini_Click));
    tmBrzine.SignalTick().connect(sigc::mem_fun(*this, &frmDownloader::tmBrzine_Timer));
    timSpeech.SignalTick().connect(sigc::mem_fun(*this, &frmDownloader::timSpeech_Timer));
    // Before anything else that listens (a modal run's own handler among them), so the close
    // box always runs the unload.
    signal_delete_event().connect(sigc::mem_fun(*this, &frmDownloader::Form_Delete), false);
    g_signal_connect(gobj(), "close", G_CALLBACK(StopCloseBinding), nullptr);
}

// --- load and unload ----------------------------------------------------------------------

void frmDownloader::Form_Load() {
    txtURL.set_text(host_.AddressText());
    download::DataConnectionEvents events;
    events.Connected = [this](int32_t ID) { RemoteFile_Connected(ID); };
    events.Disconnected = [this](int32_t ID) { RemoteFile_Disconnected(ID); };
    events.DownloadFailed = [this](int32_t Why, int32_t ID) { RemoteFile_DownloadFailed(Why, ID); };
    events.BytesReceived = [this](int64_t n, int32_t ID) { RemoteFile_BytesReceived(n, ID); };
    events.ObjectMoved = [this](const std::string& url, int32_t ID) { RemoteFile_ObjectMoved(url, ID); };
    loaded_ = true;
    RemoteFile = std::make_unique<download::DataConnection>(std::move(events));
    speed.Reset();
    host::ArmVoice(host_, timSpeech);
}

void frmDownloader::Form_Unload() {
    loaded_ = false;
    progressRefresh_.disconnect();
    idleTimer_.disconnect();
    tmBrzine.SetEnabled(false);
    timSpeech.SetEnabled(false);
    // Releasing the connection closes its socket and its file and raises no event; a name
    // reserved for a download that never wrote a byte goes with it.
    RemoteFile.reset();
    DownloadEnded(true);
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

void frmDownloader::ShowModal() {
    shownModal_ = true;
    set_transient_for(host_.Window());
    set_modal(true);
    inModalLoop_ = true;
    run();
    inModalLoop_ = false;
    // The loop ends when the window is hidden; whatever ended it, the window is closed now.
    if (loaded_ || get_visible()) Cancel();
}

void frmDownloader::ShowModeless() {
    // A window group of its own: a modal window of the program (another companion window)
    // blocks only the windows of its group, so this one stays usable over it.
    ownGroup_ = Gtk::WindowGroup::create();
    ownGroup_->add_window(*this);
    show();
    present();
}

bool frmDownloader::TakeAddress(const std::string& address) {
    if (downloading_ || !loaded_) return false;
    txtURL.set_text(address);
    // The previous download's file is the user's now, like any other.
    lastFilename_.clear();
    tmBrzine.SetEnabled(false);
    speed.Reset();
    picProgress.Clear();
    lblDownloadStatus.set_text(kInitialProgressText);
    ShowStatus(kWaitingText);
    ShowFailureReason("");
    lblBrzina.set_text("0");
    return true;
}

// --- controls ---------------------------------------------------------------------------------

void frmDownloader::txtURL_Change() { txtFilename.set_text(ProposedFilename(DownloadFolder(), txtURL.get_text().raw())); }

std::string frmDownloader::FileToWrite(bool& reserved) {
    reserved = false;
    std::string name = SaveInPath(DownloadFolder(), txtFilename.get_text().raw());
    if (name != txtFilename.get_text().raw()) txtFilename.set_text(name);
    // The window's own previous file is written anew by a download of the same address; so is
    // a name the download cannot start on, which the connection refuses before it touches any
    // file. A partial download of this same address is continued, not set aside.
    const std::string url = txtURL.get_text().raw();
    if ((name == lastFilename_ && url == lastUrl_) || !IsExistingFile(name) || !IsFetchableUrl(url) ||
        download::FindResumePoint(name, url))
        return name;
    name = ReserveFreeName(name);
    reserved = true;
    txtFilename.set_text(name);
    return name;
}

void frmDownloader::DownloadEnded(bool failed) {
    downloading_ = false;
    if (failed) ReleaseUnusedReservation(reservedName_);
    reservedName_.clear();
}

void frmDownloader::Download() {
    if (!RemoteFile) return;
    const ProxyIni proxy = ReadProxyIni(host_.SettingsFolder());
    download::DataConnection& c = *RemoteFile;
    c.SetDownloadType(0);
    bool reserved = false;
    const std::string file = FileToWrite(reserved);
    c.SetFilename(file);
    c.SetUseTempFile(false);
    c.SetProxyType(proxy.type);
    c.SetProxyHostname(proxy.host);
    c.SetProxyPort(proxy.port);
    c.SetProxyUsername(proxy.user);
    c.SetProxyPassword(proxy.password);
    c.SetProxyAuthentication(Socks5Method(proxy));
    // The proxy resolves names (SOCKS4a, SOCKS5); a numeric address goes as it stands.
    c.SetProxyUseRemoteDNS(true);
    c.SetAutoRedirect(true);
    c.SetAllowCache(false);
    c.SetUseResume(false);
    picProgress.Clear();
    c.Disconnect();
    if (!RemoteFile) return;  // its failure's handler may have closed the window
    c.SetHttpUser("");
    c.SetHttpPass("");
    c.SetUseHttpAuthorization(true);
    // A file that holds the first part of this very address goes on from its end (once the
    // download aborted above has let it go); anything else is written anew, and a record of
    // an earlier download there no longer describes it.
    const std::string url = txtURL.get_text();
    const std::optional<download::ResumePoint> resume = download::FindResumePoint(file, url);
    if (!resume) download::ForgetPartialDownload(file);
    c.SetResumeFrom(resume ? resume->from : 0);
    c.SetResumeValidator(resume ? resume->validator : "");
    c.SetResumeLength(resume ? resume->length : -1);
    c.SetUseResume(true);
    c.SetPacketSize(10000);
    lastFilename_ = file;
    lastUrl_ = txtURL.get_text().raw();
    downloadFailed_ = false;  // the aborted download's failure above was its last word
    idleTimedOut_ = false;
    reservedName_ = reserved ? file : "";
    downloadURL_ = url;
    recordPending_ = true;
    resumeNote_ = resume ? ResumeText(resume->from) : "";
    // The speed is measured afresh: the samples of the download stopped above would make the
    // first figure negative.
    receivedKB = 0;
    speed.Reset();
    if (resume) {
        // The figures go on from what the file holds; the speed counts only what arrives now.
        receivedKB = KilobyteFigure(resume->from);
        speed.previousKB = receivedKB;
        ShowFailureReason(resumeNote_);
    }
    ArmIdleTimer();
    downloading_ = true;
    c.FetchURLString(url);
    // No other event runs inside FetchURLString (the connect goes on from the loop), but a
    // failure it raises at once (an address it refuses, a file it cannot make) runs the
    // failure's handler here.
    if (!RemoteFile) return;
    c.SetMaxDownload(-1);
}

// --- timers -----------------------------------------------------------------------------------

void frmDownloader::tmBrzine_Timer() {
    if (auto shown = speed.Tick(receivedKB)) lblBrzina.set_text(NumberText(*shown));
}

void frmDownloader::timSpeech_Timer() {
    // Each comparison reads the recognised text afresh: an action may change it.
    bool acted = false;
    for (const VoiceWord& row : kVoiceWords)
        if (SpeechKey(host_.SpeechText()) == row.word) {
            (this->*row.action)();
            acted = true;
        }
    host::DoneWithSpeech(host_, acted);
}

// --- the connection's events --------------------------------------------------------------------

void frmDownloader::ShowStatus(const char* text) { lblStatus.set_text(text); }

void frmDownloader::ShowFailureReason(const std::string& reason) {
    // Why it failed (or where a resumed download goes on), for whoever wants to know; the
    // shown text stays as it is.
    if (reason.empty())
        lblStatus.set_has_tooltip(false);
    else
        lblStatus.set_tooltip_text(reason);
    lblStatus.get_accessible()->set_description(reason);
}

void frmDownloader::ArmIdleTimer() {
    // A fast download reports thousands of times a second: each report only notes the time,
    // and the one timer looks at it when it runs out.
    lastActivity_ = g_get_monotonic_time();
    if (!idleTimer_.connected())
        idleTimer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &frmDownloader::IdleLimitReached),
                                                    static_cast<unsigned>(idleLimitSeconds_) * 1000u);
}

bool frmDownloader::IdleLimitReached() {
    const gint64 limit = gint64{idleLimitSeconds_} * 1000000;
    const gint64 quiet = g_get_monotonic_time() - lastActivity_;
    if (quiet < limit) {
        idleTimer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &frmDownloader::IdleLimitReached),
                                                    static_cast<unsigned>((limit - quiet + 999) / 1000));
        return false;
    }
    // Stopped here, the download reports failure 1, which the failure's handler turns into
    // what it is: the connection gave nothing (failure 0).
    idleTimedOut_ = true;
    if (RemoteFile) RemoteFile->Disconnect();
    return false;
}

void frmDownloader::RemoteFile_Connected(int32_t) {
    ArmIdleTimer();
    ShowStatus(kConnectedText);
    ShowFailureReason(resumeNote_);
}

void frmDownloader::RemoteFile_Disconnected(int32_t) {
    idleTimer_.disconnect();
    ShowProgress();
    // The end of a refused reply's body (an error page, which the connection keeps out of the
    // file): the failure stands, and the speed settles as after any failure.
    DownloadEnded(downloadFailed_);
    if (downloadFailed_) return;
    // The file is whole: nothing is left to resume.
    recordPending_ = false;
    if (!lastFilename_.empty()) download::ForgetPartialDownload(lastFilename_);
    tmBrzine.SetEnabled(false);
    ShowStatus(kDoneText);
    lblBrzina.set_text("0");
}

void frmDownloader::RemoteFile_DownloadFailed(int32_t Why, int32_t) {
    downloadFailed_ = true;
    ShowProgress();
    ShowStatus(kFailedText);
    // The engine's own words, and its reason where it gives one (a certificate refused, a
    // proxy's answer to CONNECT, the server's status: "HTTP 404 Not Found").
    std::string why = RemoteFile ? RemoteFile->FailureReason() : "";
    if (idleTimedOut_ && Why == download::kAborted) {
        Why = download::kClosedEarly;
        why = IdleReason(idleLimitSeconds_);
    }
    std::string reason = download::FailureToString(Why);
    if (!why.empty()) reason += " (" + why + ")";
    ShowFailureReason(reason);
    // A file that could not be made is not this window's: the next Download treats the name
    // like any other.
    if (Why == download::kCannotCreateFile) lastFilename_.clear();
    // A refused reply's body is still to come; any other failure is the download's end (a
    // refused proxy login or SOCKS request among them, though the connection still says it
    // is connected).
    if (Why != download::kBadReply || !RemoteFile || !RemoteFile->IsConnected()) {
        idleTimer_.disconnect();
        DownloadEnded(true);
    }
}

void frmDownloader::RemoteFile_BytesReceived(int64_t lByteCount, int32_t) {
    if (recordPending_) NoteFirstDelivery();
    ArmIdleTimer();
    tmBrzine.SetEnabled(true);
    receivedKB = KilobyteFigure(lByteCount);
    progressLength_ = RemoteFile ? RemoteFile->DownloadLength() : -1;
    progressPending_ = true;
    if (progressLength_ > 0) picProgress.FillBox(lByteCount, progressLength_);
    // A fast download reports thousands of times a second; the text follows at most every
    // kProgressRefreshMs, always with the latest figures, and at once when the state changes.
    if (g_get_monotonic_time() - progressShownAt_ >= kProgressRefreshMs * 1000) {
        ShowProgress();
    } else if (!progressRefresh_.connected()) {
        progressRefresh_ = Glib::signal_timeout().connect(
            [this] {
                ShowProgress();
                return false;
            },
            kProgressRefreshMs);
    }
}

void frmDownloader::NoteFirstDelivery() {
    recordPending_ = false;
    if (!RemoteFile || RemoteFile->HTTPReply() != 200) return;
    // The server sent the whole resource: a resume asked for became a fresh start.
    if (!resumeNote_.empty()) {
        resumeNote_.clear();
        ShowFailureReason("");
        speed.previousKB = 0;  // the figures count from the start of the file again
    }
    if (!download::RememberPartialDownload(lastFilename_, downloadURL_, RemoteFile->ReplyValidator(),
                                           RemoteFile->CompleteLength()))
        download::ForgetPartialDownload(lastFilename_);
}

void frmDownloader::ShowProgress() {
    progressRefresh_.disconnect();
    if (!progressPending_) return;
    progressPending_ = false;
    progressShownAt_ = g_get_monotonic_time();
    lblDownloadStatus.set_text(ProgressText(receivedKB, progressLength_));
}

void frmDownloader::RemoteFile_ObjectMoved(const std::string&, int32_t) {}

}  // namespace orvalis::downloader
