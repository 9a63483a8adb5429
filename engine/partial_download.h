#pragma once
// A download that stopped before its end, remembered beside its file, so that a later
// download of the same address into the same file continues it instead of starting over.
//
// The record is a small hidden file in the file's folder (".NAME.orvalis-partial", owner-only,
// written whole under a temporary name and renamed into place). It names the address, the
// validator the server gave for the version the file holds (for If-Range), the whole
// resource's length, and the file itself (device, inode, and a SHA-256 of its first bytes as
// the download wrote them), so that a file of the user's own that happens to bear the name,
// even one that took over a freed inode, is never taken for a part of a download.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis::engine {

struct PartialRecord {
    std::string url;        // the address the download was started for
    std::string validator;  // an entity tag or an HTTP date; "" none
    int64_t length = -1;    // the whole resource
    uint64_t device = 0;    // the file it belongs to
    uint64_t inode = 0;
    int64_t headLength = 0;  // how many of the file's first bytes `headDigest` covers
    std::string headDigest;  // SHA-256 of them, lower-case hex
};

// The record's text, and the record a text holds (nothing for anything else: another
// version, a missing or malformed line, a line break inside a value).
std::string FormatPartialRecord(const PartialRecord& record);
std::optional<PartialRecord> ParsePartialRecord(std::string_view text);

// Where the record of `file` lies: its folder, ".", its name and ".orvalis-partial".
std::string PartialRecordPath(const std::string& file);

// Writes the record of a download of `url` into `file` (which must exist and hold the first
// bytes of the download), replacing any earlier one. False when it cannot be written (the download then simply cannot be resumed).
bool RememberPartialDownload(const std::string& file, const std::string& url, const std::string& validator,
                             int64_t length);

// Removes the record of `file`, if there is one.
void ForgetPartialDownload(const std::string& file);

// The record lying beside `file`, whatever address it names (nothing when there is none, or
// it is not a record of ours: another owner, too big, malformed).
std::optional<PartialRecord> ReadPartialRecord(const std::string& file);

// Where a download of `url` into `file` continues.
struct ResumePoint {
    int64_t from = 0;  // the file's length: the first byte to ask for
    std::string validator;
    int64_t length = -1;
};

// The resume point when `file` holds a part of a download of `url`: its record names this
// address and this very file (its first bytes unchanged), and the file holds less than the
// whole.
std::optional<ResumePoint> FindResumePoint(const std::string& file, const std::string& url);

}  // namespace orvalis::engine
