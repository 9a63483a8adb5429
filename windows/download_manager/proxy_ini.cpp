#include "windows/download_manager/proxy_ini.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "core/numeric_value.h"
#include "core/program_folder.h"
#include "core/settings/line_file.h"

namespace orvalis::download_manager {

namespace {

int32_t WholeNumber(const std::string& text, int32_t low, int32_t high) {
    const double value = std::round(core::NumericValue(text));
    return value >= low && value <= high ? static_cast<int32_t>(value) : 0;
}

// Group and others lose every right on a file of ours that holds a password.
void MakeOwnerOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::chmod(path.c_str(), st.st_mode & 0700);
}

}  // namespace

ProxyIni ReadProxyIni(const std::string& folder) {
    ProxyIni proxy;
    const std::string path = core::InFolder(folder, kProxyFile);
    MakeOwnerOnly(path);
    try {
        settings::LineFileReader file(path);
        // No host name, port, user name or password is 64 KiB long: an over-long line is read
        // past without being held, and counts as empty.
        proxy.host = file.ReadSetting();
        proxy.port = WholeNumber(file.ReadSetting(), 0, 65535);
        proxy.user = file.ReadSetting();
        proxy.password = file.ReadSetting();
        proxy.type = WholeNumber(file.ReadSetting(), 0, 3);
    } catch (const settings::FileError&) {
        // The lines read so far stay; a missing type is a direct connection.
    }
    return proxy;
}

int32_t Socks5Method(const ProxyIni& proxy) { return proxy.type == 3 && !proxy.user.empty() ? 2 : 0; }

}  // namespace orvalis::download_manager
