// Start-up and shutdown of the main window.
#include <glibmm/main.h>

#include "windows/companion/file_warning.h"
#include "core/program_folder.h"
#include "windows/main_window/command_line.h"
#include "windows/main_window/main_window.h"
#include "windows/main_window/program_lifetime.h"
#include "core/settings/line_file.h"

namespace orvalis::main_window {

using core::InFolder;

void MainWindow::RunStartup() {
    SetSpeechRunning(false);
    speechInsertPos_ = 0;
    // The still picture is named without its extension here; the picture control finds the
    // program folder's Static.gif for it, so the resting picture shows from the first moment.
    activityPicture_.ShowFile(InFolder(context_.programFolder, "sun.gif"), 2);
    ShowActivity("Static");

    // One rule for the whole sequence: the first error ends it, silently. The steps done so
    // far stay done and the window opens all the same. (The readers close their file before
    // they return or throw, so no file stays open.)
    try {
        OpenStartPage();

        LineFileReader moja(InFolder(SettingsFolder(), kMojaFile));
        moja.SkipLine();  // My Page: read only when its button is pressed
        // A line too long to be a setting selects nothing (the time; the switch off).
        if (MojaSelectsDate(moja.ReadSetting())) statusBar_.SetPanelStyle(2, desktop::kPanelDate);
        downloadSwitch_.set_active(MojaSelectsDownloader(moja.ReadSetting()));

        LoadExtensions(SettingsFolder(), downloadExtensions_);

        // The list holds 32,767 entries; inserting the lines at the top one by one would
        // fail at the next line, so the file's first 32,767 lines are the ones kept, and the
        // reader reads no further.
        history_.Assign(historyFile_.Read());
        addressBox_.SetItems(history_.Entries());
        historyComplete_ = true;
    } catch (const FileError&) {
    } catch (const web::BrowserError&) {
    } catch (const CommandLineError&) {
    }
    if (!historyComplete_) {
        // A missing or empty CfgIE.ini is an empty history: there is nothing to protect.
        try {
            storedHistory_ = historyFile_.Read();  // what is stored, kept safe at every save
        } catch (const FileError& e) {
            if (e.Number() == kFileNotFound || e.Number() == kInputPastEndOfFile) historyComplete_ = true;
        }
    }
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::OfferUnfinishedDownloads));
}

void MainWindow::OpenStartPage() {
    const std::string& line = context_.commandLine;
    if (line.empty()) {
        browser_->GoHome();
        return;
    }
    browser_->Navigate2(StartAddress(line));
}

void MainWindow::ClearHistory() {
    history_.Clear();
    addressBox_.Clear();
    historyComplete_ = true;
    storedHistory_.clear();
    // Emptied on disk at once, so that no instance's later save brings an address back. The
    // options window writes the empty file too and reports a failure by staying open.
    try {
        historyFile_.Clear();
    } catch (const FileError&) {
    }
}

void MainWindow::SaveHistory() {
    std::vector<std::string> saved = historyFile_.Save(HistoryToWrite());
    // The list takes what other instances added or removed meanwhile, so that this one's
    // drop-down shows the shared history and its next save does not undo their removals.
    // A list that never held the stored history (start-up ended early) stays this run's own.
    if (!historyComplete_) {
        storedHistory_ = std::move(saved);  // what the next save starts from
    } else if (saved != history_.Entries()) {
        history_.Assign(saved);
        addressBox_.SetItems(history_.Entries());
    }
}

std::vector<std::string> MainWindow::HistoryToWrite() const {
    if (historyComplete_) return history_.Entries();
    // Start-up ended before the history was loaded: write what the list would hold had it
    // been loaded, the stored entries as start-up reads them and then this run's new ones,
    // so one run with a broken Moja.ini or Extenzije.ini does not wipe the stored history.
    AddressHistory whole;
    whole.Assign(storedHistory_);
    for (const auto& entry : history_.Entries())
        if (!entry.empty() && !whole.Contains(entry)) whole.Append(entry);
    return whole.Entries();
}

void MainWindow::SaveOnClose() {
    try {
        SaveHistory();
    } catch (const FileError& e) {
        // The history of this run is lost; the user is told so.
        companion::ShowFileWarning(*this, e, "HistoryWarning");
    }
}

bool MainWindow::on_delete_event(GdkEventAny*) {
    SaveOnClose();
    // The window is hidden, not destroyed: a download manager that outlives it still reads its
    // voice channel. Hiding also takes it out of the running program, which ends when no
    // window of it is left.
    hide();
    return true;
}

}  // namespace orvalis::main_window
