#include "platform/settings/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text_codec.h"

namespace orvalis::settings {

namespace {

std::string ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError::FromNumber(kFileNotFound);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError::FromNumber(kFileNotFound);
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            throw FileError::FromErrno(err);
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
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

}  // namespace

LineFileReader::LineFileReader(const std::string& path) : data_(ReadWholeFile(path)) {}

bool LineFileReader::AtLineEnd() const { return data_[pos_] == '\r' || data_[pos_] == '\n'; }

void LineFileReader::ConsumeLineEnd() {
    if (pos_ < data_.size() && data_[pos_] == '\r') {
        ++pos_;
        if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    } else if (pos_ < data_.size() && data_[pos_] == '\n') {
        ++pos_;
    }
}

std::string LineFileReader::ReadLine() {
    if (AtEnd()) throw FileError::FromNumber(kInputPastEndOfFile);
    std::size_t start = pos_;
    while (pos_ < data_.size() && !AtLineEnd()) ++pos_;
    std::string line = platform::DecodeLine(std::string_view(data_).substr(start, pos_ - start));
    ConsumeLineEnd();
    return line;
}

std::string LineFileReader::ReadValue() {
    if (AtEnd()) throw FileError::FromNumber(kInputPastEndOfFile);
    while (pos_ < data_.size() && (data_[pos_] == ' ' || data_[pos_] == '\t')) ++pos_;
    std::string_view raw;
    if (pos_ < data_.size() && data_[pos_] == '"') {
        std::size_t start = ++pos_;
        while (pos_ < data_.size() && data_[pos_] != '"' && !AtLineEnd()) ++pos_;
        raw = std::string_view(data_).substr(start, pos_ - start);
        while (pos_ < data_.size() && data_[pos_] != ',' && !AtLineEnd()) ++pos_;
    } else {
        std::size_t start = pos_;
        while (pos_ < data_.size() && data_[pos_] != ',' && !AtLineEnd()) ++pos_;
        raw = std::string_view(data_).substr(start, pos_ - start);
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
    }
    if (pos_ < data_.size() && data_[pos_] == ',')
        ++pos_;
    else
        ConsumeLineEnd();
    return platform::DecodeLine(raw);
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

    std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError::FromErrno(errno);
    // The new file keeps the permissions of the one it replaces (a file made private stays so).
    if (replacing) ::fchmod(fd, st.st_mode & 07777);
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
}

}  // namespace orvalis::settings
