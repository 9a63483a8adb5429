#pragma once
// The address box's list: the address history, unsorted, at most 32,767 entries. Besides the
// entries it keeps each one case-folded, so the prefix search of address completion costs one
// pass of byte comparisons per keystroke even with a full list.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings_files.h"

namespace orvalis::main_window {

class AddressHistory {
public:
    static constexpr std::size_t kMaxEntries = settings::kHistoryCapacity;  // 32,767

    // False, and nothing changes, when the list is full or the entry is longer than
    // settings::kLongestLine.
    bool Append(const std::string& entry);
    // Replaces the whole list; entries past the limit are not taken.
    void Assign(std::vector<std::string> entries);
    void Clear();

    std::size_t Size() const { return entries_.size(); }
    bool Full() const { return entries_.size() >= kMaxEntries; }
    const std::string& At(std::size_t index) const { return entries_[index]; }
    const std::vector<std::string>& Entries() const { return entries_; }

    // True when an entry equals `text` exactly, case distinct.
    bool Contains(std::string_view text) const;

    // The index of the entry that begins with `text`, ignoring case: searched from index 1 to
    // the end, then index 0 last, the way the desktop's drop-down box search runs when it
    // starts after the first entry. An empty text matches every entry. -1 when none matches.
    long FindPrefix(std::string_view text) const;

    // The case-folded form used for comparing without regard to case.
    static std::string Fold(std::string_view text);

private:
    std::vector<std::string> entries_;
    std::vector<std::string> folded_;
};

}  // namespace orvalis::main_window
