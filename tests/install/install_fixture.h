#pragma once
// The program installed with `cmake --install` from this build into a temporary prefix.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_folder.h"

namespace orvalis::testing {

class InstalledCopy {
public:
    InstalledCopy() {
        // Others (an unprivileged user in a test) may look inside, as in /usr.
        ::chmod(root.Path().c_str(), 0755);
        result = RunCommand({ORVALIS_CMAKE, "--install", ORVALIS_BUILD_DIR, "--prefix", Prefix()});
    }
    std::string Prefix() const { return root.File("usr"); }
    std::string Path(const std::string& relative) const { return Prefix() + "/" + relative; }
    bool Ok() const { return result.ran && result.exitStatus == 0; }

    TempFolder root;
    CommandResult result;
};

// The non-empty lines of a command's output.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The .deb that CPack makes from this build, in a temporary folder; "" (with `pack` telling
// why) when CPack failed.
inline std::string MakeDeb(const TempFolder& out, CommandResult& pack) {
    pack = RunCommand({ORVALIS_CPACK, "-G", "DEB", "--config", std::string(ORVALIS_BUILD_DIR) + "/CPackConfig.cmake",
                       "-B", out.Path()});
    if (pack.exitStatus != 0) return "";
    for (const auto& e : std::filesystem::directory_iterator(out.Path()))
        if (e.path().extension() == ".deb") return e.path().string();
    return "";
}

}  // namespace orvalis::testing
