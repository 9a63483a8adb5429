/*
 * Finds the folder for downloads and joins it to a name taken from a URL.
 */
#include "downloader/download_folder.h"

#include <glib.h>

#include "downloader/vrati_str_do.h"

namespace orvalis::downloader {

std::string DownloadFolder() {
    const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::string path = folder && *folder ? folder : g_get_home_dir();
    // ProposedFilename adds no separator, so "/home/u" must become "/home/u/" here.
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string ProposedFilename(std::string_view folder, std::string_view url) {
    return std::string(folder) + VratiStrDo(url, "/");
}

}  // namespace orvalis::downloader
