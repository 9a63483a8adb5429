#pragma once
// The download file: opened when a download starts, held exclusively while it runs, written
// through delivery by delivery, and fresh temporary names for it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvalis::engine {

// The system's temporary folder with a trailing "/"; "" when there is none.
std::string TemporaryFolder();

// One random letter (two cases in three, upper or lower case alike) or digit.
char RandomCharacter();

// The temporary folder, eight RandomCharacter()s and ".tmp", naming no existing file; "" when
// there is no temporary folder.
std::string MakeTempFilename();

// Opens `path` for writing, creating it when absent (`created` then tells so). `keepContents`
// keeps an existing file as it is; otherwise it is emptied. The file is locked (flock,
// exclusive) for as long as it is open, so a second opener fails while a download holds it;
// the file is emptied only after the lock is held, never under a running download. Gives the
// descriptor, or -1.
int OpenDownloadFile(const std::string& path, bool keepContents, bool* created = nullptr);

// Creates a new temporary download file exclusively (never through a link planted under its
// name), trying fresh names on a clash. Gives the descriptor and sets `path`, or -1.
int CreateTemporaryDownloadFile(std::string& path);

// Writes every byte at the current position; false when the file took fewer (disk full).
// `written`, when given, tells how many it took either way.
bool WriteAll(int fd, const uint8_t* data, std::size_t length, std::size_t* written = nullptr);

// True for a regular file; devices and pipes (/dev/null, a terminal) are written as they
// come and are never cut or repositioned.
bool IsRegularFile(int fd);

// Cuts a regular file to 0 bytes unless it is empty already; false when that fails.
bool EmptyFile(int fd);

// Size of the open file; -1 when it cannot be read.
int64_t FileSize(int fd);

void CloseFile(int& fd);

}  // namespace orvalis::engine
