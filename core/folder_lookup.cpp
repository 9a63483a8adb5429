/*
 * Resolves a file name within one folder in passes of falling strictness: the name as given, then
 * a case-blind comparison over the sorted listing, then one without extensions. File system errors
 * land in an error code, so a folder that cannot be listed gives an empty result.
 */
#include "core/folder_lookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orvalis::core {

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A leading dot starts no extension, so ".gif" is its own stem; "a.b.gif" gives "a.b".
std::string_view Stem(std::string_view name) {
    auto dot = name.rfind('.');
    return (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
}

}  // namespace

std::string FindInFolderIgnoringCase(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty() || name.find('/') != std::string::npos) return {};
    std::error_code ec;
    fs::path exact = fs::path(folder) / name;
    if (fs::is_regular_file(exact, ec)) return exact.string();

    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    }
    // Directory iteration has no set order; sorting makes the pick repeatable when several names
    // differ only in case.
    std::sort(names.begin(), names.end());
    for (const auto& candidate : names)
        if (EqualIgnoringCase(candidate, name)) return (fs::path(folder) / candidate).string();
    if (Stem(name) == name) {
        for (const auto& candidate : names)
            if (Stem(candidate) != std::string_view(candidate) && EqualIgnoringCase(Stem(candidate), name))
                return (fs::path(folder) / candidate).string();
    }
    return {};
}

}  // namespace orvalis::core
