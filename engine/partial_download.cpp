/*
 * Keeps a small text record beside an unfinished download and decides from it whether the file can
 * be continued. RememberPartialDownload checks the file, fingerprints its head and stores what
 * FormatPartialRecord writes. FindResumePoint goes the other way: ReadPartialRecord loads the
 * text, ParsePartialRecord accepts it only in exactly that form, and the file on disk must then
 * match it. Any doubt on the way gives no resume point. The file must already hold data when it is
 * remembered, and the writer and the parser must be changed together.
 */
#include "engine/partial_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>

#include "engine/download_file.h"
#include "engine/url_parse.h"

namespace orvalis::engine {

namespace {

constexpr std::string_view kFirstLine = "Orvalis partial download 1";
// Far beyond any record (an address is the longest part); a bigger file is not one.
constexpr std::size_t kLongestRecord = 256 * 1024;
// The first bytes of the file that identify it: enough to tell any two files apart in practice.
constexpr std::size_t kHeadBytes = 64 * 1024;

// Reads up to `limit` bytes from the start of the open file.
std::string ReadHead(int fd, std::size_t limit) {
    // The result is shorter than the limit when the file ends early or a read fails, so callers
    // must go by its size. pread leaves the descriptor's own position alone.
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(fd, bytes.data() + got, limit - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::string Sha256(const std::string& bytes) {
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                                bytes.size());
    // Without a digest the text is empty, which ParsePartialRecord would refuse, as it wants 64
    // hex digits.
    std::string text = digest ? digest : "";
    g_free(digest);
    return text;
}

// The head of the file at `path` as a record states it; false when the file cannot be read.
bool ReadFileHead(const std::string& path, std::size_t limit, std::string& head) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    head = ReadHead(fd, limit);
    ::close(fd);
    return true;
}

std::optional<uint64_t> Number(std::string_view text) {
    // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the loop cannot
    // wrap around.
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

std::string FormatPartialRecord(const PartialRecord& r) {
    // Values are written without escaping, so a line break in one would shift the lines after it;
    // RememberPartialDownload refuses such values beforehand.
    return std::string(kFirstLine) + "\nurl=" + r.url + "\nvalidator=" + r.validator +
           "\nlength=" + std::to_string(r.length) + "\nfile=" + std::to_string(r.device) + ":" +
           std::to_string(r.inode) + "\nhead=" + std::to_string(r.headLength) + ":" + r.headDigest + "\n";
}

std::optional<PartialRecord> ParsePartialRecord(std::string_view text) {
    // Exactly the lines FormatPartialRecord writes, in its order.
    static constexpr std::string_view kKeys[] = {"url=", "validator=", "length=", "file=", "head="};
    std::string_view values[5];
    // Moves `text` past the line it gives. A line without its LF is refused, so a record cut off
    // in the middle of its last line does not pass.
    const auto takeLine = [&](std::string_view& line) {
        const std::size_t lf = text.find('\n');
        if (lf == std::string_view::npos) return false;
        line = text.substr(0, lf);
        text.remove_prefix(lf + 1);
        return line.find('\r') == std::string_view::npos && line.find('\0') == std::string_view::npos;
    };
    std::string_view line;
    if (!takeLine(line) || line != kFirstLine) return std::nullopt;
    for (int i = 0; i < 5; ++i) {
        // The key must stand at the very start, and the rest of the line is the value, so an
        // address may itself contain "=".
        if (!takeLine(line) || line.substr(0, kKeys[i].size()) != kKeys[i]) return std::nullopt;
        values[i] = line.substr(kKeys[i].size());
    }
    if (!text.empty()) return std::nullopt;
    PartialRecord r;
    r.url = std::string(values[0]);
    r.validator = std::string(values[1]);
    const auto length = Number(values[2]);
    const std::size_t colon = values[3].find(':');
    if (r.url.empty() || !length || *length == 0 || colon == std::string_view::npos) return std::nullopt;
    const auto device = Number(values[3].substr(0, colon));
    const auto inode = Number(values[3].substr(colon + 1));
    const std::size_t headColon = values[4].find(':');
    if (!device || !inode || headColon == std::string_view::npos) return std::nullopt;
    const auto headLength = Number(values[4].substr(0, headColon));
    const std::string_view digest = values[4].substr(headColon + 1);
    // An empty head would identify nothing, and the upper bound limits how much FindResumePoint
    // reads on the record's word.
    if (!headLength || *headLength == 0 || *headLength > kHeadBytes || digest.size() != 64 ||
        digest.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    r.length = static_cast<int64_t>(*length);
    r.device = *device;
    r.inode = *inode;
    r.headLength = static_cast<int64_t>(*headLength);
    r.headDigest = std::string(digest);
    return r;
}

std::string PartialRecordPath(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // "/tmp/a.iso" gives "/tmp/.a.iso.orvalis-partial"; a name without a slash stays relative.
    // Being in the file's folder also lets the temporary record be renamed without crossing file
    // systems.
    return file.substr(0, nameStart) + "." + file.substr(nameStart) + ".orvalis-partial";
}

bool RememberPartialDownload(const std::string& file, const std::string& url, const std::string& validator,
                             int64_t length) {
    struct stat st {};
    if (url.empty() || length <= 0 || HoldsLineBreakOrNul(url) || HoldsLineBreakOrNul(validator) ||
        ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string head;
    // A file still empty has no first bytes to be known by, so it gets no record.
    if (!ReadFileHead(file, kHeadBytes, head) || head.empty()) return false;
    // The head's real size is recorded, as the file may be shorter than kHeadBytes: at 10000 bytes
    // the digest covers those 10000, and still holds after more is appended.
    PartialRecord r{url, validator, length, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(head.size()), Sha256(head)};
    const std::string text = FormatPartialRecord(r);
    const std::string path = PartialRecordPath(file);
    // Written whole under a fresh name and renamed into place: a reader sees the old record
    // or the new one, never a mix, and nothing planted under the name is written through.
    std::string temp = path + ".XXXXXX";
    // mkostemp writes the name it chose over the X's in `temp`, and the rename and unlink below
    // rely on that.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600: the record is the user's
    if (fd < 0) return false;
    const bool written = WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // A write error may show up only on closing, so a failed close counts as a failed write and
    // the earlier record stays in place.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void ForgetPartialDownload(const std::string& file) { ::unlink(PartialRecordPath(file).c_str()); }

std::optional<PartialRecord> ReadPartialRecord(const std::string& file) {
    // With O_NOFOLLOW a symbolic link under the record's name fails to open instead of leading to
    // another file.
    const int fd = ::open(PartialRecordPath(file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat own {};
    std::string text;
    // The checks go through the open descriptor, so they concern the very file that is read, even
    // if the name is replaced meanwhile. When one fails the text stays empty, and the parser gives
    // nothing for it.
    if (::fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == ::geteuid() &&
        static_cast<uint64_t>(own.st_size) <= kLongestRecord) {
        text.resize(static_cast<std::size_t>(own.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    return ParsePartialRecord(text);
}

std::optional<ResumePoint> FindResumePoint(const std::string& file, const std::string& url) {
    const std::optional<PartialRecord> record = ReadPartialRecord(file);
    struct stat st {};
    // The size must reach the recorded head, or the digest could not be checked, and stay below
    // the whole length, or nothing would be left to fetch. With a head of 65536 and a length of
    // 1000000, a file of 400000 bytes passes and continues from 400000.
    if (!record || record->url != url || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_dev) != record->device || static_cast<uint64_t>(st.st_ino) != record->inode ||
        st.st_size < record->headLength || st.st_size >= record->length)
        return std::nullopt;
    std::string head;
    // Only the recorded number of bytes is hashed, so data appended since does not matter. A read
    // that comes up short gives another digest and ends the attempt.
    if (!ReadFileHead(file, static_cast<std::size_t>(record->headLength), head) || Sha256(head) != record->headDigest)
        return std::nullopt;
    return ResumePoint{static_cast<int64_t>(st.st_size), record->validator, record->length};
}

}  // namespace orvalis::engine
