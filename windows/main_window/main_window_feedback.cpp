// Page-load feedback: the browser's events in the status bar, the progress bar, the activity
// picture and the address box.
#include <glibmm/main.h>

#include <cmath>

#include "windows/download_manager/fetchable_url.h"
#include "core/program_folder.h"
#include "windows/main_window/hand_off.h"
#include "windows/main_window/main_window.h"
#include "windows/main_window/progress_text.h"

namespace orvalis::main_window {

void MainWindow::ShowActivity(const char* file) {
    activityPicture_.ShowFile(core::InFolder(context_.programFolder, file), 2);
    bool busy = std::string_view(file) == "Sun.gif";
    activityPicture_.get_accessible()->set_description(busy ? "Page loading" : "Idle");
}

void MainWindow::OnProgressChange(std::int32_t progress, std::int32_t) {
    std::int64_t n = ProgressPercent(progress);
    if (n < 100) {
        statusBar_.SetPanelText(1, OpeningText(AddressText(), n));
        progressBar_.set_fraction(n < 0 ? 0.0 : static_cast<double>(n) / 100.0);
    }
    if (progress == 0) {
        statusBar_.SetPanelText(1, kReadyText);
        // The load of a link that became a download ends after the download has spoken (a
        // small file may be whole by then): the panel keeps what the download said.
        if (!downloadDuringLoad_.empty() && downloadDuringLoad_ == lastNavigation_) {
            statusBar_.SetPanelText(1, engineDownloadText_);
            engineDownloadHeldBack_ = false;
        }
        downloadDuringLoad_.clear();
    }
}

void MainWindow::OnDownloadBegin() {
    downloadDuringLoad_.clear();
    progressBar_.show();
    ShowActivity("Sun.gif");
}

void MainWindow::OnDownloadComplete() {
    progressBar_.hide();
    ShowActivity("Static.gif");
}

void MainWindow::OnBeforeNavigate2(const std::string& url) {
    // The page's address is shown as the page has it: completing it from the history would
    // show (and let Enter, the hand-off and My Page use) another address.
    ShowAddress(url);
    lastNavigation_ = url;
    HandOffTest(AddressText());
}

void MainWindow::HandOffTest(const std::string& address) {
    if (!downloadSwitch_.get_active()) return;
    if (!MatchesDownloadExtension(HandOffKey(address), downloadExtensions_)) return;
    // The download manager fetches http only; what its engine refuses at once (file:, ftp:,
    // data: ...) stays with the browser, since the manager could only fail on it.
    if (!download_manager::IsFetchableUrl(address)) return;
    browser_->Stop();
    const bool taken = ShowDownloadManagerModeless();
    // The browser names the page it still shows once the stopped navigation has been decided,
    // after this handler.
    Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &MainWindow::ReturnToPageShown),
                                                std::string(taken ? "" : kDownloadManagerBusyText)));
}

void MainWindow::ReturnToPageShown(const std::string& status) {
    // Favorites, Enter and the status texts would otherwise take the file's address for the
    // page's. Before the first page there is none to return to.
    const std::string page = browser_->LocationURL();
    if (!page.empty()) ShowAddress(page);
    if (!status.empty())
        statusBar_.SetPanelText(1, status);
    else if (progressBar_.get_visible())  // a page still loading: its progress, under its address
        statusBar_.SetPanelText(1, OpeningText(AddressText(), std::lround(progressBar_.get_fraction() * 100)));
    else
        statusBar_.SetPanelText(1, kReadyText);
}

void MainWindow::OnTitleChange(const std::string& title) {
    // As every browser names its window (and the taskbar its button): the page first.
    set_title(title.empty() ? kWindowTitle : title + " - " + kWindowTitle);
}

void MainWindow::OnLinkHover(const std::string& url) {
    // Where a link goes, while the pointer is on it; the load status is kept underneath.
    statusBar_.SetPanelHint(1, url);
}

void MainWindow::OnDocumentComplete(const std::string& url) {
    ShowAddress(url);
    // After the first page's "Ready", where the user sees it; the next load replaces it.
    if (!context_.startupNotice.empty()) {
        statusBar_.SetPanelText(1, context_.startupNotice);
        context_.startupNotice.clear();
    }
}

}  // namespace orvalis::main_window
