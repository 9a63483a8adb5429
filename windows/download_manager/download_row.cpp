/*
 * Shows one download as a row and redraws it from the job whenever the job signals a change. The
 * constructor builds the widgets, connects the job's status, progress, speed and cleared signals
 * to one refresh, and fills the row at once. The row keeps no copy of the job's state, so the job
 * must outlive it. Cancel and Resume are only passed on as signals for the owner to act on, while
 * the folder button is handled here.
 */
#include "windows/download_manager/download_row.h"

#include <gio/gio.h>
#include <glibmm/miscutils.h>

#include "windows/download_manager/download_figures.h"
#include "windows/download_manager/reason_label.h"

namespace orvalis::download_manager {

namespace {
constexpr int kRowTextWidth = 420;
}  // namespace

DownloadRow::DownloadRow(DownloadJob& job) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), job_(job) {
    set_name("downloadRow");
    get_style_context()->add_class("download-row");
    set_border_width(4);
    BuildTop();
    BuildTexts();
    BuildButtons();
    // The slots are bound to this widget, which sigc++ tracks: they disconnect by themselves when
    // the row is destroyed before the job.
    job_.SignalStatus().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    job_.SignalProgress().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    job_.SignalSpeed().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    job_.SignalCleared().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    // Must come before the refresh: it shows every child, the reason label too, and the refresh
    // then hides that label while there is no reason.
    show_all();
    Refresh();
}

// The name and the state on one line, the bar below them.
void DownloadRow::BuildTop() {
    nameLabel_.set_name("lblName");
    nameLabel_.set_xalign(0.0f);
    nameLabel_.set_hexpand(true);
    // Shortened in the middle, so that a long name keeps both its beginning and its extension in
    // view.
    nameLabel_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    nameLabel_.get_style_context()->add_class("download-name");
    stateLabel_.set_name("lblState");
    stateLabel_.set_xalign(1.0f);
    top_.pack_start(nameLabel_, Gtk::PACK_EXPAND_WIDGET);
    top_.pack_end(stateLabel_, Gtk::PACK_SHRINK);
    top_.set_spacing(8);
    pack_start(top_, Gtk::PACK_SHRINK);

    progressBar_.set_name("barProgress");
    pack_start(progressBar_, Gtk::PACK_SHRINK);
}

// The figures, then the reason in full: nothing of it depends on a tooltip or on the screen's
// width. It is as wide as the list's rows (the window's width less its margins).
void DownloadRow::BuildTexts() {
    figuresLabel_.set_name("lblFigures");
    figuresLabel_.set_xalign(0.0f);
    figuresLabel_.set_hexpand(true);
    figuresLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
    SetUpReasonLabel(reasonLabel_, kRowTextWidth);
    reasonLabel_.set_hexpand(true);
    pack_start(figuresLabel_, Gtk::PACK_SHRINK);
    pack_start(reasonLabel_, Gtk::PACK_SHRINK);
}

void DownloadRow::BuildButtons() {
    cancelButton_.set_name("cmdCancel");
    cancelButton_.set_label("Cancel");
    resumeButton_.set_name("cmdResume");
    resumeButton_.set_label("Resume");
    openFolderButton_.set_name("cmdOpenFolder");
    openFolderButton_.set_label("Open folder");
    bottom_.set_spacing(6);
    for (Gtk::Button* b : {&cancelButton_, &resumeButton_, &openFolderButton_}) {
        // A click leaves the keyboard focus where it was; the buttons can still be reached with
        // the keyboard.
        b->set_focus_on_click(false);
        bottom_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    pack_start(bottom_, Gtk::PACK_SHRINK);
    cancelButton_.signal_clicked().connect([this] { cancel_.emit(); });
    resumeButton_.signal_clicked().connect([this] { resume_.emit(); });
    openFolderButton_.signal_clicked().connect(sigc::mem_fun(*this, &DownloadRow::OpenFolder));
}

void DownloadRow::Refresh() {
    const std::string name = Glib::path_get_basename(job_.FinalName().empty() ? job_.Url() : job_.FinalName());
    nameLabel_.set_text(name);
    nameLabel_.set_tooltip_text(job_.FinalName());
    stateLabel_.set_text(job_.StatusText());
    std::string figures = job_.ProgressText();
    // The speed once a second has been measured.
    if (job_.Downloading() && !job_.Queued() && job_.speed.sampleCount > 0)
        figures += ", " + SpeedText(job_.SpeedKBs());
    figuresLabel_.set_text(figures);
    const int64_t length = job_.Length();
    // A length of zero or less leaves the bar empty and avoids a division by zero. Otherwise 50 of
    // 200 bytes gives 0.25, and more bytes than the stated length stop at 1.0.
    progressBar_.set_fraction(length > 0 ? std::min(1.0, static_cast<double>(job_.ReceivedBytes()) / length) : 0.0);
    reasonLabel_.set_text(job_.Reason());
    // Hidden when empty, so the row gives it no height.
    reasonLabel_.set_visible(!job_.Reason().empty());
    const bool running = job_.Downloading();
    cancelButton_.set_sensitive(running);
    // Offered only for a stopped download that did not succeed and still has an address to ask
    // again.
    resumeButton_.set_sensitive(!running && !job_.Succeeded() && !job_.Url().empty());
    openFolderButton_.set_sensitive(!job_.FinalName().empty());
    // A screen reader names each button with the file it acts on.
    cancelButton_.get_accessible()->set_name("Cancel " + name);
    resumeButton_.get_accessible()->set_name("Resume " + name);
    openFolderButton_.get_accessible()->set_name("Open folder of " + name);
    progressBar_.get_accessible()->set_name("Progress of " + name);
    get_accessible()->set_name(name + ": " + job_.StatusText());
}

void DownloadRow::OpenFolder() {
    // The desktop's file manager, started without waiting for it (nothing happens without one).
    gchar* uri = g_filename_to_uri(Glib::path_get_dirname(job_.FinalName()).c_str(), nullptr, nullptr);
    // The conversion gives null for a path that is not absolute, and then nothing is launched.
    if (uri) g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
    g_free(uri);
}

}  // namespace orvalis::download_manager
