#pragma once
// The three settings files of the program folder: CfgIE.ini (address history), Moja.ini (My
// Page, clock mode, download switch) and Extenzije.ini (extensions handed to the download
// manager). Every function opens, works and closes; errors come back as FileError so that
// start-up can stop at the failing step.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/file_error.h"

namespace orvalis::settings {

inline constexpr char kHistoryFile[] = "CfgIE.ini";
inline constexpr char kMojaFile[] = "Moja.ini";
inline constexpr char kExtensionsFile[] = "Extenzije.ini";

inline constexpr int kExtensionSlots = 26;
using DownloadExtensions = std::array<std::string, kExtensionSlots>;

// Reads Extenzije.ini into slots 0, 1, ... in file order. Fails with 53 on a missing file,
// 62 on an empty one, 9 on a 27th value; values read before a failure stay in their slots.
void LoadExtensions(const std::string& folder, DownloadExtensions& downloadExtensions);

// How many entries the address box's list, and so CfgIE.ini, holds.
inline constexpr std::size_t kHistoryCapacity = 32767;

// The address box's list as start-up leaves it: CfgIE.ini's lines in reverse file order
// (each line read goes to the top). Fails with 53 on a missing file and 62 on an empty one.
// Only what the list can hold is read: the file's first kHistoryCapacity addresses, the rest
// of the file is never looked at. A line longer than kLongestLine is no address and is left
// out, so start-up stays quick and the list small whatever the file holds.
std::vector<std::string> ReadHistory(const std::string& folder);

// Creates CfgIE.ini anew: every entry of the list, first to last, each followed by CR LF.
void WriteHistory(const std::string& folder, const std::vector<std::string>& list);

// Moja.ini as far as it could be read: the lines present, and the error that ended reading
// early (a missing file, or fewer than three lines). A line longer than kLongestLine reads as
// empty.
struct MojaLines {
    std::optional<std::string> myPage;      // line 1
    std::optional<std::string> clockMode;   // line 2: only "False" selects the date
    std::optional<std::string> downloader;  // line 3: the switch is on when its value is 1
    std::optional<FileError> error;
};
MojaLines ReadMoja(const std::string& folder);

// What lines 2 and 3 mean.
bool MojaSelectsDate(const std::string& clockMode);
bool MojaSelectsDownloader(const std::string& downloader);

// Line 1 alone (My Page), empty when over-long; throws FileError.
std::string ReadMyPage(const std::string& folder);

// Writes the three lines: the address as given, "True" (time) or "False" (date), and the
// download switch's value between blanks (" 1 ", " 0 ", or " 2 " for the greyed tick).
void WriteMoja(const std::string& folder, const std::string& myPage, bool showTime, int downloader);

}  // namespace orvalis::settings
