#pragma once
// The one way the program tells a user that a settings file could not be written (a read-only
// folder, a full disk): a warning box over the window whose closing tried to write it, with
// the error's message as its text and the error's number as its title. It waits for OK, so
// the user has read it before the window is gone.
#include <gtkmm/messagedialog.h>

#include <string>

#include "core/settings/file_error.h"

namespace orvalis::companion {

inline void ShowFileWarning(Gtk::Window& over, const settings::FileError& error, const char* widgetName) {
    Gtk::MessageDialog box(over, error.what(), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
    box.set_name(widgetName);
    box.set_title(std::to_string(error.Number()));
    box.run();
}

}  // namespace orvalis::companion
