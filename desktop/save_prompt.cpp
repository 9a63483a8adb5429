#include "desktop/save_prompt.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

#include <glib.h>

namespace orvalis::desktop {

std::string UserDownloadFolder() {
    const gchar* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
    return g_get_home_dir();
}

std::optional<std::string> AskWhereToSave(const std::string& title, const std::string& suggestedName) {
    Gtk::FileChooserDialog dialog(title, Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
    dialog.set_do_overwrite_confirmation(true);
    // Never the folder the program was started from (often the program folder, beside its
    // executable and settings): what the user saves goes where downloads go.
    dialog.set_current_folder(UserDownloadFolder());
    if (!suggestedName.empty()) dialog.set_current_name(suggestedName);
    if (dialog.run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    std::string path = dialog.get_filename();
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace orvalis::desktop
