// The toolbar buttons that open the companion windows. Each opener lives in its own block,
// so the windows can grow here one at a time.
#include "windows/main_window/main_window.h"

#include <glibmm/main.h>

#include "windows/about/about_window.h"
#include "windows/download_manager/download_folders.h"
#include "windows/favorites/favorites_window.h"
#include "windows/options/options_window.h"
#include "windows/reminder/reminder_window.h"
#include "windows/main_window/program_lifetime.h"

namespace orvalis::main_window {

// One window at a time: a second press before the first window is up is the same request.
void MainWindow::OpenAfterThisEvent(void (MainWindow::*open)()) {
    if (pendingOpen_.connected()) return;
    pendingOpen_ = Glib::signal_idle().connect([this, open] {
        pendingOpen_.disconnect();
        (this->*open)();
        return false;
    });
}

// --- Favorites ---------------------------------------------------------------------------

void MainWindow::Favorites() {
    favorites::FavoritesWindow frm(*this);
    // The current address is the suggested name.
    frm.nameEntry_.set_text(AddressText());
    frm.ShowModal();
    browser_->SetFocus();
}

// --- Options -----------------------------------------------------------------------------

void MainWindow::Options() {
    // The window is created (and its load run) before the date mode is shown in it, so the
    // choice reflects the clock panel as it is, not what Moja.ini says.
    options::OptionsWindow form(*this);
    if (ClockStyle() == desktop::kPanelDate) form.dateOption_.set_active(true);
    form.ShowModal();
    Browser().SetFocus();
}

// --- Alarm -------------------------------------------------------------------------------

void MainWindow::Alarm() {
    reminder::ReminderWindow frm(*this, reminder_);
    frm.ShowModal();
}

// --- Download manager --------------------------------------------------------------------

// One download manager window at a time, never modal: browsing goes on while it downloads.
// An opener that meets the open window brings it to the front (the hand-off also hands it the
// link, see ShowDownloadManagerModeless).

download_manager::DownloadManagerWindow* MainWindow::OpenDownloadManager() const {
    return downloader_ && downloader_->IsOpen() ? downloader_.get() : nullptr;
}

bool MainWindow::BringDownloadManagerForward() {
    if (!OpenDownloadManager()) return false;
    downloader_->present();
    return true;
}

download_manager::DownloadManagerWindow& MainWindow::NewDownloadManager() {
    downloader_ = std::make_unique<download_manager::DownloadManagerWindow>(*this);
    // Destroyed only after the handler that closed it has returned.
    downloader_->SignalClosed().connect(
        [this] { Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::ReleaseDownloadManager)); });
    JoinProgram(*downloader_);
    return *downloader_;
}

void MainWindow::ReleaseDownloadManager() {
    if (downloader_ && !downloader_->IsOpen()) downloader_.reset();
}

void MainWindow::DownloadManager() {
    if (BringDownloadManagerForward()) return;
    NewDownloadManager().ShowModeless();
}

bool MainWindow::ShowDownloadManagerModeless() {
    if (download_manager::DownloadManagerWindow* open = OpenDownloadManager()) {
        // A second link is not lost: a window with nothing under way takes it as if opened
        // with it; beside a running download it joins the list as a download of its own.
        const bool taken = open->TakeAddress(AddressText());
        open->present();
        return taken;
    }
    NewDownloadManager().ShowModeless();
    return true;
}

void MainWindow::OfferUnfinishedDownloads() {
    // Downloads a previous run left unfinished (closed, killed, cut off) wait in the list.
    if (OpenDownloadManager() || !download_manager::AnyUnfinishedDownloads(SettingsFolder())) return;
    download_manager::DownloadManagerWindow& m = NewDownloadManager();
    m.urlEntry_.set_text("");
    m.ShowModeless();
    // Beside the main window, which keeps the keyboard: the user may be typing an address.
    present();
}

// --- About -------------------------------------------------------------------------------

void MainWindow::About() {
    about::AboutWindow frm(*this);
    frm.ShowModal();
}

}  // namespace orvalis::main_window
