#pragma once
// CfgIE.ini shared by every running instance of the program. Each instance keeps its own list
// (its address box's) and saves it when it changes; what it saves is merged with what the
// file holds at that moment, under a lock of the folder, so an address another instance saved
// meanwhile is kept, and an address another instance's "Delete all" removed stays removed.
// The file's format and its limit are those of ReadHistory and WriteHistory.
#include <string>
#include <unordered_set>
#include <vector>

namespace orvalis::settings {

// The list to write, in list order: `mine` without the entries another instance removed since
// this one last saw the file (entries of `seen` that `onDisk` no longer holds), followed by the
// entries of `onDisk` that `mine` lacks (another instance's additions, in the file's order);
// at most kHistoryCapacity entries, `mine` first.
std::vector<std::string> MergeHistory(const std::unordered_set<std::string>& seen, const std::vector<std::string>& mine,
                                      const std::vector<std::string>& onDisk);

class HistoryFile {
public:
    explicit HistoryFile(std::string folder) : folder_(std::move(folder)) {}

    // The address box's list as start-up reads it (ReadHistory), remembered as what this
    // instance has seen of the file. Throws FileError as ReadHistory does (53 missing, 62 empty:
    // then nothing has been seen).
    std::vector<std::string> Read();

    // Writes `mine` merged with what the file holds now (MergeHistory) and returns what was
    // written: the list this instance's address box should hold from now on. Throws FileError
    // when the file cannot be read (other than missing or empty) or written; it is then left
    // as it was.
    std::vector<std::string> Save(const std::vector<std::string>& mine);

    // Writes the empty history ("Delete all"): every address is gone, whichever instance
    // added it, and no later save brings one back. Throws FileError when it cannot be written.
    void Clear();

private:
    std::string folder_;
    std::unordered_set<std::string> seen_;
};

}  // namespace orvalis::settings
