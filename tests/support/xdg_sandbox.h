#pragma once
// The user's XDG base folders pointed at a fresh temporary folder for one test, so desktop
// entries, mimeapps.list and the user's MIME database written by the code under test land
// there and never in the real home. The previous values come back when the test ends.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace orvalis::testing {

class XdgSandbox {
public:
    XdgSandbox() {
        Set("XDG_CONFIG_HOME", root.File("config"));
        Set("XDG_DATA_HOME", root.File("data"));
        Set("XDG_CACHE_HOME", root.File("cache"));
    }
    ~XdgSandbox() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    XdgSandbox(const XdgSandbox&) = delete;
    XdgSandbox& operator=(const XdgSandbox&) = delete;

    std::string ConfigHome() const { return root.File("config"); }
    std::string DataHome() const { return root.File("data"); }
    std::string MimeAppsList() const { return ConfigHome() + "/mimeapps.list"; }
    std::string RegistryFile() const { return DataHome() + "/orvalis/classes.reg"; }
    std::string Applications() const { return DataHome() + "/applications"; }

    // Sets a variable for the test's lifetime (restored with the XDG ones).
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    TempFolder root;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace orvalis::testing
