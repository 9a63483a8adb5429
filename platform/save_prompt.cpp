/*
 * Shows a modal GTK save dialog and returns the chosen path, or no value when it ends in any way
 * other than Save.
 */
#include "platform/save_prompt.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

namespace orvalis::platform {

std::optional<std::string> AskWhereToSave(const std::string& title, const std::string& suggestedName) {
    Gtk::FileChooserDialog dialog(title, Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
    dialog.set_do_overwrite_confirmation(true);
    if (!suggestedName.empty()) dialog.set_current_name(suggestedName);
    if (dialog.run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    std::string path = dialog.get_filename();
    // Accept can still yield no local path, for example for a remote location; that counts as no
    // choice.
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace orvalis::platform
