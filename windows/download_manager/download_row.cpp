#include "windows/download_manager/download_row.h"

#include <gio/gio.h>
#include <glibmm/miscutils.h>

#include "windows/download_manager/download_figures.h"

namespace orvalis::download_manager {

namespace {
constexpr int kRowTextWidth = 420;
}  // namespace

DownloadRow::DownloadRow(DownloadJob& job) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), job_(job) {
    set_name("downloadRow");
    get_style_context()->add_class("download-row");
    set_border_width(4);
    lblName.set_name("lblName");
    lblName.set_xalign(0.0f);
    lblName.set_hexpand(true);
    lblName.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    lblName.get_style_context()->add_class("download-name");
    lblState.set_name("lblState");
    lblState.set_xalign(1.0f);
    top_.pack_start(lblName, Gtk::PACK_EXPAND_WIDGET);
    top_.pack_end(lblState, Gtk::PACK_SHRINK);
    top_.set_spacing(8);
    pack_start(top_, Gtk::PACK_SHRINK);

    barProgress.set_name("barProgress");
    pack_start(barProgress, Gtk::PACK_SHRINK);

    lblFigures.set_name("lblFigures");
    lblFigures.set_xalign(0.0f);
    lblFigures.set_hexpand(true);
    lblFigures.set_ellipsize(Pango::ELLIPSIZE_END);
    // The reason in full, wrapped: nothing of it depends on a tooltip or on the screen's width.
    reasonLabel_.set_name("lblReason");
    reasonLabel_.set_xalign(0.0f);
    reasonLabel_.set_line_wrap(true);
    reasonLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // As wide as the list's rows (the window's width less its margins), never wider: the
    // height it needs is that of its lines at this width.
    reasonLabel_.set_size_request(kRowTextWidth, -1);
    reasonLabel_.set_max_width_chars(kRowTextWidth / 12);
    reasonLabel_.set_hexpand(true);
    reasonLabel_.set_selectable(true);
    reasonLabel_.set_can_focus(false);
    reasonLabel_.set_no_show_all(true);
    pack_start(lblFigures, Gtk::PACK_SHRINK);
    pack_start(reasonLabel_, Gtk::PACK_SHRINK);

    cmdCancel.set_name("cmdCancel");
    cmdCancel.set_label("Cancel");
    cmdResume.set_name("cmdResume");
    cmdResume.set_label("Resume");
    cmdOpenFolder.set_name("cmdOpenFolder");
    cmdOpenFolder.set_label("Open folder");
    bottom_.set_spacing(6);
    for (Gtk::Button* b : {&cmdCancel, &cmdResume, &cmdOpenFolder}) {
        b->set_focus_on_click(false);
        bottom_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    pack_start(bottom_, Gtk::PACK_SHRINK);

    cmdCancel.signal_clicked().connect([this] { cancel_.emit(); });
    cmdResume.signal_clicked().connect([this] { resume_.emit(); });
    cmdOpenFolder.signal_clicked().connect(sigc::mem_fun(*this, &DownloadRow::OpenFolder));
    job_.SignalStatus().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    job_.SignalProgress().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    job_.SignalSpeed().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    job_.SignalCleared().connect(sigc::mem_fun(*this, &DownloadRow::Refresh));
    show_all();
    Refresh();
}

void DownloadRow::Refresh() {
    const std::string name = Glib::path_get_basename(job_.FinalName().empty() ? job_.Url() : job_.FinalName());
    lblName.set_text(name);
    lblName.set_tooltip_text(job_.FinalName());
    lblState.set_text(job_.StatusText());
    std::string figures = job_.ProgressText();
    // The speed once a second has been measured.
    if (job_.Downloading() && !job_.Queued() && job_.speed.sampleCount > 0)
        figures += ", " + SpeedText(job_.SpeedKBs());
    lblFigures.set_text(figures);
    const int64_t length = job_.Length();
    barProgress.set_fraction(length > 0 ? std::min(1.0, static_cast<double>(job_.ReceivedBytes()) / length) : 0.0);
    reasonLabel_.set_text(job_.Reason());
    reasonLabel_.set_visible(!job_.Reason().empty());
    const bool running = job_.Downloading();
    cmdCancel.set_sensitive(running);
    cmdResume.set_sensitive(!running && !job_.Succeeded() && !job_.Url().empty());
    cmdOpenFolder.set_sensitive(!job_.FinalName().empty());
    // A screen reader names each button with the file it acts on.
    cmdCancel.get_accessible()->set_name("Cancel " + name);
    cmdResume.get_accessible()->set_name("Resume " + name);
    cmdOpenFolder.get_accessible()->set_name("Open folder of " + name);
    barProgress.get_accessible()->set_name("Progress of " + name);
    get_accessible()->set_name(name + ": " + job_.StatusText());
}

void DownloadRow::OpenFolder() {
    // The desktop's file manager, started without waiting for it (nothing happens without one).
    gchar* uri = g_filename_to_uri(Glib::path_get_dirname(job_.FinalName()).c_str(), nullptr, nullptr);
    if (uri) g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
    g_free(uri);
}

}  // namespace orvalis::download_manager
