// The downloads the web engine takes itself, in the status panel and on the desktop.
#include "windows/main_window/download_notice.h"
#include "windows/main_window/download_status.h"
#include "windows/main_window/main_window.h"

namespace orvalis::main_window {

void MainWindow::NotifyDownloadFinished(const std::string& path) { SendDownloadNotice(path); }

void MainWindow::OnEngineDownload(const web::EngineDownload& download) {
    using Stage = web::EngineDownload::Stage;
    const std::string text = EngineDownloadText(download);
    const bool running = download.stage == Stage::Running;
    // The engine reports every piece it receives; the panel changes with the text.
    if (running && text == engineDownloadText_ && !engineDownloadHeldBack_) return;
    engineDownloadText_ = text;
    if (progressBar_.get_visible()) downloadDuringLoad_ = download.address;
    // While a page loads, its load status holds the panel; the download's progress comes
    // back with its next piece after that load.
    if (running && progressBar_.get_visible()) {
        engineDownloadHeldBack_ = true;
        return;
    }
    engineDownloadHeldBack_ = false;
    // The pointer usually still rests on the link that was clicked: its address gives way to
    // what became of it.
    if (statusBar_.ShownText(1) == download.address) statusBar_.SetPanelHint(1, "");
    statusBar_.SetPanelText(1, text);
    if (download.stage == Stage::Finished && !is_active()) NotifyDownloadFinished(download.path);
}

}  // namespace orvalis::main_window
