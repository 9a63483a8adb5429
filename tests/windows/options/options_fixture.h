#pragma once
// The options window under a display, over a stand-in main window, a temporary program folder
// and XDG folders of its own; and the keys a user presses in it.
#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "windows/options/options_window.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "support/xdg_sandbox.h"
#include "tests/support/stand_in_host.h"

namespace orvalis::testing {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `folder`, as paths relative to it.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

class OptionsUnderTest {
public:
    explicit OptionsUnderTest(const std::string& moja = "", bool voiceOn = false) {
        if (!moja.empty()) folder.Write("Moja.ini", moja);
        host.speechText = "left over";
        host.timSpeech.SetEnabled(voiceOn);
    }
    ~OptionsUnderTest() {
        form.reset();
        DrainMainLoop();
    }

    // Creates the window (its load runs) and shows it, as the opener does before its modal
    // loop; the test's own loop then plays the user.
    options::OptionsWindow& Open() {
        form = std::make_unique<options::OptionsWindow>(host);
        host.Window().show();
        // The window holds the keyboard focus, as one a user has just opened does: Tab moves
        // on from a button only in the focused window.
        ShowActive(*form);
        DrainMainLoop();
        return *form;
    }
    bool Closed() const { return !form->get_visible(); }
    std::string Moja() const { return folder.Exists("Moja.ini") ? folder.Read("Moja.ini") : "<missing>"; }

    XdgSandbox xdg;
    TempFolder folder;  // the program folder
    StandInHost host{folder.Path()};
    std::unique_ptr<options::OptionsWindow> form;
};

}  // namespace orvalis::testing
