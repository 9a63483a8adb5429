#include "tools/orvalis-get/file_part.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/partial_download.h"
#include "tools/orvalis-get/output_file.h"

namespace orvalis::engine::tools {

namespace {

void StartAfresh(const std::string& part) {
    ForgetPartialDownload(part);
    ::unlink(part.c_str());
}

// The resume point of the part beside FILE; a part that lies in FILE itself moves beside it
// first, with its record.
std::optional<ResumePoint> FindPart(const std::string& file, const std::string& part, const std::string& url) {
    if (auto resume = FindResumePoint(part, url)) return resume;
    const auto inFile = FindResumePoint(file, url);
    if (!inFile || std::rename(file.c_str(), part.c_str()) != 0) return std::nullopt;
    ForgetPartialDownload(file);
    if (!RememberPartialDownload(part, url, inFile->validator, inFile->length)) return std::nullopt;
    return FindResumePoint(part, url);
}

// A FILE with something in it that is no part of this download is not --continue's to replace.
bool RefuseToReplace(const std::string& file, const std::string& url) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0)) return false;
    std::fprintf(stderr,
                 "orvalis-get: %s holds no partial download of %s (it is whole, or not made by a "
                 "download of that URL); it is left as it is. Leave out --continue to replace it.\n",
                 file.c_str(), url.c_str());
    return true;
}

// A 200 to a resumed request is either a new version (If-Range did not match) or a server
// that sends no parts at all (python's http.server; lighttpd to an HTTP/1.0 request): the
// reply's own validator tells which.
void SayWhyWhole(const DataConnection& c) {
    const bool sameVersion = !c.ResumeValidator().empty() && c.ReplyValidator() == c.ResumeValidator() &&
                             (c.ResumeLength() < 0 || c.CompleteLength() == c.ResumeLength());
    if (sameVersion)
        std::fprintf(stderr, "The server does not send the rest of a file: downloading it whole again\n");
    else if (c.ReplyValidator().empty())
        std::fprintf(stderr, "The server sent the whole file: downloading it again from the start\n");
    else
        std::fprintf(stderr, "The file changed on the server: downloading it whole\n");
}

}  // namespace

bool PrepareFilePart(DataConnection& c, const std::string& file, const std::string& url, bool continueDownload) {
    const std::string part = PartFile(file);
    if (!continueDownload) {
        StartAfresh(part);
        return true;
    }
    const auto resume = FindPart(file, part, url);
    if (!resume) {
        if (RefuseToReplace(file, url)) return false;
        StartAfresh(part);
        return true;
    }
    c.SetResumeFrom(resume->from);
    c.SetResumeValidator(resume->validator);
    c.SetResumeLength(resume->length);
    c.SetUseResume(true);
    std::fprintf(stderr, "Resuming at %" PRId64 " of %" PRId64 " bytes\n", resume->from, resume->length);
    return true;
}

void NoteFirstDelivery(const DataConnection& c, const std::string& url, bool continueDownload) {
    if (c.HTTPReply() != 200) return;
    if (continueDownload && c.ResumeFrom() > 0) SayWhyWhole(c);
    if (!RememberPartialDownload(c.Filename(), url, c.ReplyValidator(), c.CompleteLength()))
        ForgetPartialDownload(c.Filename());
}

bool SettleFilePart(const std::string& file, bool failed) {
    const std::string part = PartFile(file);
    if (failed) {
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0 && st.st_size > 0)
            std::fprintf(stderr, "The part downloaded so far is kept in %s%s\n", part.c_str(),
                         ::access(PartialRecordPath(part).c_str(), F_OK) == 0
                             ? "; run again with --continue -o FILE to fetch the rest"
                             : "");
        return true;
    }
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::chmod(part.c_str(), old.st_mode & 07777);
    if (std::rename(part.c_str(), file.c_str()) != 0) {
        std::fprintf(stderr, "orvalis-get: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
        return false;
    }
    ForgetPartialDownload(part);
    return true;
}

}  // namespace orvalis::engine::tools
