#include "web/web_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "core/program_folder.h"

namespace orvalis::web {

namespace {

std::optional<WebEngineState>& Prepared() {
    static std::optional<WebEngineState> state;
    return state;
}

}  // namespace

std::string PrivateCookieFile(const std::string& dataFolder) {
    if (dataFolder.empty()) return "";
    std::string path = core::InFolder(dataFolder, kCookieFile);
    // Created private, never through a symbolic link; an existing database is narrowed to its
    // owner, since its cookies are the user's logins.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return "";
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok ? path : "";
}

const WebEngineState& PrepareWebEngine(const SandboxCheck& sandbox, const std::string& dataFolder) {
    auto& prepared = Prepared();
    if (prepared) return *prepared;
    WebKitWebContext* context = webkit_web_context_get_default();
    // First: the sandbox can be chosen only before the engine starts a process, and the
    // cookie manager below starts its network process.
    webkit_web_context_set_sandbox_enabled(context, sandbox.usable);
    WebEngineState state;
    state.sandboxed = sandbox.usable;
    if (!sandbox.usable) state.notice = "Pages are not sandboxed: " + sandbox.reason;

    if (std::string cookies = PrivateCookieFile(dataFolder); !cookies.empty()) {
        WebKitCookieManager* manager =
            webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
        webkit_cookie_manager_set_persistent_storage(manager, cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    prepared = state;
    return *prepared;
}

const WebEngineState& EnsureWebEngine() {
    if (Prepared()) return *Prepared();
    SandboxProbe probe;
    return PrepareWebEngine(probe.Result(), "");
}

}  // namespace orvalis::web
