#pragma once
// One row of the download manager's list: the file's name, its state, a bar, the figures and
// the speed, why it failed (in plain view, wrapped to the row's width), and its own Cancel,
// Resume and Open folder.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "windows/download_manager/download_job.h"

namespace orvalis::download_manager {

class DownloadRow : public Gtk::Box {
public:
    explicit DownloadRow(DownloadJob& job);

    DownloadJob& Job() { return job_; }

    Gtk::Label nameLabel_, stateLabel_, figuresLabel_, reasonLabel_;
    Gtk::ProgressBar progressBar_;
    Gtk::Button cancelButton_, resumeButton_, openFolderButton_;

    sigc::signal<void>& SignalCancel() { return cancel_; }
    sigc::signal<void>& SignalResume() { return resume_; }

    // Shows the job as it stands now.
    void Refresh();

private:
    void BuildTop();
    void BuildTexts();
    void BuildButtons();
    void OpenFolder();

    DownloadJob& job_;
    Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL}, bottom_{Gtk::ORIENTATION_HORIZONTAL};
    sigc::signal<void> cancel_, resume_;
};

}  // namespace orvalis::download_manager
