#include "core/settings/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/text_codec.h"

namespace orvalis::settings {

namespace {

// The size of one piece read from a file.
constexpr std::size_t kPiece = 64 * 1024;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF in [begin, end), or end. memchr keeps a huge line (a file that is one
// line of megabytes) cheap to pass over.
const char* FindLineEnd(const char* begin, const char* end) {
    const void* lf = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
    const char* limit = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(limit - begin));
    return cr ? static_cast<const char*>(cr) : limit;
}

// Finders for the other stops, a byte at a time.
template <typename Stop>
auto Finder(Stop stop) {
    return [stop](const char* begin, const char* end) {
        while (begin != end && !stop(*begin)) ++begin;
        return begin;
    };
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Where writing `path` must land: the file itself, or, when `path` is a symbolic link (a
// settings file a user keeps elsewhere), the file the link leads to, followed link by link as
// an editor saving through the link does. The link stays a link; only its target is replaced.
// A link whose target does not exist yet leads to that name, which the write creates.
std::string WriteTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) throw FileError::FromErrno(errno);
        target.resize(static_cast<std::size_t>(n));
        if (!target.empty() && target[0] != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = std::move(target);
    }
    throw FileError::FromErrno(ELOOP);  // a loop of links names no file
}

// The process's file creation mask, read without changing it (umask() can only be read by
// setting it, which would race with other threads creating files meanwhile).
mode_t CurrentUmask() {
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 022;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 022;
    buffer[n] = '\0';
    const char* at = std::strstr(buffer, "\nUmask:");
    if (!at) return 022;
    return static_cast<mode_t>(std::strtoul(at + 8, nullptr, 8)) & 0777;
}

}  // namespace

LineFileReader::LineFileReader(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw FileError::FromNumber(kFileNotFound);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd_);
        throw FileError::FromNumber(kFileNotFound);
    }
}

LineFileReader::~LineFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineFileReader::Fill() {
    if (fd_ < 0) return false;
    // Only called once everything buffered has been consumed, so the buffer starts afresh and
    // never holds more than one piece.
    buffer_.resize(kPiece);
    pos_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), kPiece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : 0;
            buffer_.clear();
            ::close(fd_);
            fd_ = -1;
            if (err != 0) throw FileError::FromErrno(err);
            return false;
        }
        buffer_.resize(static_cast<std::size_t>(n));
        return true;
    }
}

template <typename Find>
void LineFileReader::Scan(Find find, std::optional<std::string>& kept, std::size_t longest) {
    while (More()) {
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + buffer_.size();
        const char* at = find(begin, end);
        const auto length = static_cast<std::size_t>(at - begin);
        if (kept) {
            if (kept->size() + length > longest)
                kept.reset();
            else
                kept->append(begin, length);
        }
        pos_ += length;
        if (at != end) return;
    }
}

void LineFileReader::ConsumeLineEnd() {
    if (More() && buffer_[pos_] == '\r') {
        ++pos_;
        if (More() && buffer_[pos_] == '\n') ++pos_;
    } else if (More() && buffer_[pos_] == '\n') {
        ++pos_;
    }
}

std::optional<std::string> LineFileReader::ReadLine(std::size_t longest) {
    if (AtEnd()) throw FileError::FromNumber(kInputPastEndOfFile);
    std::optional<std::string> raw(std::in_place);
    Scan(FindLineEnd, raw, longest);
    ConsumeLineEnd();
    if (!raw) return std::nullopt;
    return core::DecodeLine(*raw);
}

std::string LineFileReader::ReadLine() { return *ReadLine(std::string::npos); }

std::string LineFileReader::ReadSetting() { return ReadLine(kLongestLine).value_or(""); }

void LineFileReader::SkipLine() {
    if (AtEnd()) throw FileError::FromNumber(kInputPastEndOfFile);
    std::optional<std::string> none;
    Scan(FindLineEnd, none, 0);
    ConsumeLineEnd();
}

std::string LineFileReader::ReadValue() {
    if (AtEnd()) throw FileError::FromNumber(kInputPastEndOfFile);
    std::optional<std::string> none;
    Scan(Finder([](char c) { return c != ' ' && c != '\t'; }), none, 0);
    std::optional<std::string> raw(std::in_place);
    if (More() && buffer_[pos_] == '"') {
        ++pos_;
        Scan(Finder([](char c) { return c == '"' || IsLineEnd(c); }), raw, kLongestLine);
        Scan(Finder([](char c) { return c == ',' || IsLineEnd(c); }), none, 0);
    } else {
        Scan(Finder([](char c) { return c == ',' || IsLineEnd(c); }), raw, kLongestLine);
        while (raw && !raw->empty() && (raw->back() == ' ' || raw->back() == '\t')) raw->pop_back();
    }
    if (More() && buffer_[pos_] == ',')
        ++pos_;
    else
        ConsumeLineEnd();
    if (!raw) return "";  // read past without being held: no setting is that long
    return core::DecodeLine(*raw);
}

void WriteLineFile(const std::string& linkOrFile, const std::vector<std::string>& lines) {
    const std::string path = WriteTarget(linkOrFile);
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    WriteWholeFile(path, bytes);
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    // Refuse a folder (or anything else that is not a plain file) standing at the path before
    // the old file could be replaced by the rename below.
    struct stat st {};
    const bool replacing = ::stat(path.c_str(), &st) == 0;
    if (replacing && !S_ISREG(st.st_mode)) throw FileError::FromNumber(kPathFileAccessError);

    // A name of its own in the same folder for every write (so the rename stays within one
    // file system): two instances saving at once each fill their own file, and whichever
    // rename comes last leaves a whole file, never a mix of the two.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "." + name + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw FileError::FromErrno(errno);
    // mkostemp makes the file private; it gets the permissions of the one it replaces (a file
    // made private stays so), or those a new file of the user's gets.
    ::fchmod(fd, replacing ? (st.st_mode & 07777) : (0644 & ~CurrentUmask()));
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw FileError::FromErrno(err);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw FileError::FromErrno(err);
    }
    // The new name reaches the disk with the folder's entry; without this a crash soon after
    // could bring back the old file, or none.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace orvalis::settings
