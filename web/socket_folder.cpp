#include "web/socket_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace orvalis::web {

namespace {

constexpr char kRuntimeVariable[] = "XDG_RUNTIME_DIR";

// An existing folder that is really ours: not a link, owned by us, entered by nobody else
// (narrowed when it is ours but wider).
bool IsOurPrivateFolder(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0);
    ::close(fd);
    return ours;
}

}  // namespace

bool HoldsEngineSockets(const std::string& folder) {
    return folder.size() + std::strlen(kEngineSocketTail) < sizeof(sockaddr_un{}.sun_path);
}

std::string PrivateSocketFolder(const std::string& base) {
    std::string named = base + "/orvalis-" + std::to_string(::geteuid());
    if (::mkdir(named.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsOurPrivateFolder(named)) return named;
    }
    // Someone else holds the name (in a shared /tmp anyone may): a fresh folder of our own.
    std::string pattern = base + "/orvalis-XXXXXX";
    if (::mkdtemp(pattern.data())) return pattern;
    return "";
}

RuntimeFolder KeepEngineSocketNamesShort(const std::string& base) {
    RuntimeFolder folder;
    std::optional<std::string> variable;  // as it was, empty included
    if (const char* value = std::getenv(kRuntimeVariable)) variable = value;
    // GLib takes an empty variable for none.
    folder.usual = variable && !variable->empty() ? *variable : g_get_user_cache_dir();
    if (HoldsEngineSockets(folder.usual)) return folder;

    std::string chosen = PrivateSocketFolder(base);
    if (chosen.empty() || !HoldsEngineSockets(chosen)) return folder;
    // GLib reads the variable once and keeps the answer for the life of the process.
    ::setenv(kRuntimeVariable, chosen.c_str(), 1);
    const bool taken = chosen == g_get_user_runtime_dir();
    if (variable)
        ::setenv(kRuntimeVariable, variable->c_str(), 1);
    else
        ::unsetenv(kRuntimeVariable);
    if (taken) folder.chosen = chosen;
    return folder;
}

}  // namespace orvalis::web
