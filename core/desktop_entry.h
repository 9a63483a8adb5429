#pragma once
// Freedesktop desktop entries (freedesktop Desktop Entry standard) for the file types the
// program associates with itself: the text of an entry, and the Exec line made from a
// registry-style open command ("program" "%1").
#include <optional>
#include <string>
#include <vector>

namespace orvalis::core {

// The words of a command line written the registry way: separated by blanks, a word in double
// quotes may hold blanks. A quoted word ends at a double quote that is followed by a blank or
// by the end, so a path holding a double quote stays one word. Empty when nothing is there.
std::vector<std::string> SplitOpenCommand(const std::string& command);

// The Exec value for `words`: a word with a reserved character (a blank, a quote, $, ...)
// quoted by the entry's rules (", `, $ and \ escaped), % doubled, and the document placeholder %1 turned into %f, one local file path passed as
// one argument. Nullopt when `words` is empty.
std::optional<std::string> ExecFromOpenCommand(const std::vector<std::string>& words);

// A text as a string value of an entry: \ as \\, line breaks and tabs as \n, \r and \t.
std::string EscapeEntryValue(const std::string& value);

// The desktop file id of an association class: "orvalis-" and the class name with every
// character other than letters, digits, "-", "_" and "." replaced by "-", then ".desktop".
std::string DesktopFileIdForClass(const std::string& className);

struct DesktopEntry {
    std::string name;                    // the file type's display name
    std::string exec;                    // already an Exec value
    std::string icon;                    // icon name or absolute path; empty: none
    std::vector<std::string> mimeTypes;  // the types it opens
};

// The entry's text: one [Desktop Entry] group, lines ended by LF. The entry opens documents
// and stays out of application menus (NoDisplay), the program's own entry is the one listed.
std::string DesktopEntryText(const DesktopEntry& entry);

}  // namespace orvalis::core
