#pragma once
// Points the desktop's download folder of this test process at a fresh temporary folder,
// before GLib first reads it (static initialisation, ahead of main and of GTK).
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace orvalis::testing {

class TestDownloadFolder {
public:
    TestDownloadFolder() {
        config_.Write("user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads_.Path() + "\"\n");
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    }
    // The folder, as the window proposes it (with a trailing "/").
    std::string Path() const { return downloads_.Path() + "/"; }
    std::string File(const std::string& name) const { return downloads_.File(name); }
    const TempFolder& Folder() const { return downloads_; }
    // Removes what a test left in the folder, so the next one starts from an empty folder.
    void Empty() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(downloads_.Path(), ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    TempFolder config_;
    TempFolder downloads_;
};

// The one download folder of the test process.
inline TestDownloadFolder& Downloads() {
    static TestDownloadFolder folder;
    return folder;
}

#define ORVALIS_TEST_DOWNLOAD_FOLDER() \
    static const bool orvalis_download_folder_set [[maybe_unused]] = (::orvalis::testing::Downloads(), true)

}  // namespace orvalis::testing
