#pragma once
// Reading and writing the line files of the program folder. A reader reads its file piece by
// piece, only as far as its caller asks, and closes it at the file's end or when the reader
// goes, so no handle stays open between uses and a huge file costs only what is read of it.
//
// Line ends: CR LF is written; CR LF, a lone LF and a lone CR are all read as a line end (files
// edited by hand on this desktop end their lines in LF). A last line without a line end is read
// like any other. Each line is decoded on its own: UTF-8, or Windows-1252 when it is not valid
// UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/file_error.h"

namespace orvalis::settings {

// The longest line a reader keeps when asked to bound it: an address, a name or a setting longer
// than 64 KiB is not one a user typed or pasted, only a broken or foreign file. A bounded read
// skips such a line without holding it, so it is never carried into memory, a list, or the file
// written back.
inline constexpr std::size_t kLongestLine = 64 * 1024;

class LineFileReader {
public:
    // Throws FileError 53 (File not found) when the file is missing or cannot be read.
    explicit LineFileReader(const std::string& path);
    ~LineFileReader();
    LineFileReader(const LineFileReader&) = delete;
    LineFileReader& operator=(const LineFileReader&) = delete;

    // The next whole line, without its line end. Throws FileError 62 when nothing is left.
    std::string ReadLine();

    // The next line, when it holds at most `longest` bytes; a longer one is consumed to its line
    // end without being kept, and gives nothing. Throws FileError 62 when nothing is left.
    std::optional<std::string> ReadLine(std::size_t longest);

    // The next line as a setting: empty when longer than kLongestLine (no setting a user typed
    // is). Throws FileError 62 when nothing is left.
    std::string ReadSetting();

    // Consumes the next line without keeping it. Throws FileError 62 when nothing is left.
    void SkipLine();

    // The next value of a comma-separated file: blanks and tabs in front are skipped, blanks at
    // its end are dropped, and it ends at a comma or a line end, which the read consumes. A
    // value that begins with a double quote runs to the closing quote (so it may hold commas)
    // and is returned without its quotes; anything after the closing quote up to the comma or
    // line end is ignored. An empty line is one empty value; a value longer than kLongestLine
    // is read past without being held, and is empty. Throws FileError 62 when nothing is left.
    std::string ReadValue();

    // True as soon as the last line (or value) and its line end have been consumed.
    bool AtEnd() { return !More(); }

private:
    // True while a byte is left: the buffer holds one, or the next piece of the file was read.
    bool More() { return pos_ < buffer_.size() || Fill(); }
    bool Fill();
    // Moves on until the byte `find` finds in a piece (left unconsumed) or the end of the file;
    // the bytes passed are added to `kept` while it stays within `longest` bytes, and `kept`
    // is set to nothing once it would grow past that.
    template <typename Find>
    void Scan(Find find, std::optional<std::string>& kept, std::size_t longest);
    void ConsumeLineEnd();

    int fd_ = -1;
    std::string buffer_;
    std::size_t pos_ = 0;
};

// Creates `path` anew with each line followed by CR LF. An empty list gives an empty file.
// The lines go to a new file of a name no other write uses (in the same folder), which is
// flushed to the disk and then renamed over the old one: a failed write (a full disk) leaves
// the previous content in place, and two programs writing the same file at once each leave a
// whole file, the later one winning. A `path` that is a symbolic link is written through:
// the file it leads to is replaced the same way and the link stays. Throws FileError on
// failure.
void WriteLineFile(const std::string& path, const std::vector<std::string>& lines);

// Creates `path` anew holding exactly `bytes`, the same safe way (own new file, flush, rename). Files
// that other programs share (a desktop entry, mimeapps.list) go through this one.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace orvalis::settings
