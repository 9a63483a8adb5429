#include "windows/main_window/address_history.h"

#include <glib.h>

#include <algorithm>

#include "core/settings/line_file.h"

namespace orvalis::main_window {

std::string AddressHistory::Fold(std::string_view text) {
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string out(folded ? folded : "");
    g_free(folded);
    return out;
}

bool AddressHistory::Append(const std::string& entry) {
    // An address longer than the history file keeps a line (a pasted data: address of
    // megabytes) is not remembered either: the next start-up would pass it over, and until then
    // it would weigh on every completion and on the file written at shutdown.
    if (Full() || entry.size() > settings::kLongestLine) return false;
    entries_.push_back(entry);
    folded_.push_back(Fold(entry));
    return true;
}

void AddressHistory::Assign(std::vector<std::string> entries) {
    if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
    entries_ = std::move(entries);
    folded_.clear();
    folded_.reserve(entries_.size());
    for (const auto& e : entries_) folded_.push_back(Fold(e));
}

void AddressHistory::Clear() {
    entries_.clear();
    folded_.clear();
}

bool AddressHistory::Contains(std::string_view text) const {
    return std::find(entries_.begin(), entries_.end(), text) != entries_.end();
}

long AddressHistory::FindPrefix(std::string_view text) const {
    if (entries_.empty()) return -1;
    std::string key = Fold(text);
    auto matches = [&](std::size_t i) { return std::string_view(folded_[i]).starts_with(key); };
    for (std::size_t i = 1; i < folded_.size(); ++i)
        if (matches(i)) return static_cast<long>(i);
    return matches(0) ? 0 : -1;
}

}  // namespace orvalis::main_window
