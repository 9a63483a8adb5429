#include "platform/desktop_entry.h"

namespace orvalis::platform {

std::vector<std::string> SplitOpenCommand(const std::string& command) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = command.size();
    while (i < n) {
        while (i < n && command[i] == ' ') ++i;
        if (i >= n) break;
        std::string word;
        if (command[i] == '"') {
            ++i;
            while (i < n && !(command[i] == '"' && (i + 1 == n || command[i + 1] == ' '))) word += command[i++];
            if (i < n) ++i;  // the closing quote
        } else {
            while (i < n && command[i] != ' ') word += command[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

namespace {

// freedesktop Desktop Entry standard, "The Exec key": a word holding a reserved character is quoted,
// and inside the quotes ", `, $ and \ are escaped. Other words stay bare (openers that split
// the Exec line on blanks, as xdg-open 1.1 does, then still find the program).
std::string QuoteExecWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) {
        std::string out;
        for (char c : word) out += (c == '%') ? std::string("%%") : std::string(1, c);
        return out;
    }
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::optional<std::string> ExecFromOpenCommand(const std::vector<std::string>& words) {
    if (words.empty() || words[0].empty()) return std::nullopt;
    std::string exec;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) exec += ' ';
        exec += (i > 0 && words[i] == "%1") ? std::string("%f") : QuoteExecWord(words[i]);
    }
    // The quoting rule works on the value after its string escapes are undone, so a literal
    // backslash ends up as four in the file.
    return EscapeEntryValue(exec);
}

std::string EscapeEntryValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

std::string DesktopFileIdForClass(const std::string& className) {
    std::string id = "orvalis-";
    for (char c : className) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
        id += keep ? c : '-';
    }
    return id + ".desktop";
}

std::string DesktopEntryText(const DesktopEntry& entry) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.4\n";
    text += "Name=" + EscapeEntryValue(entry.name) + "\n";
    text += "Exec=" + entry.exec + "\n";
    if (!entry.icon.empty()) text += "Icon=" + EscapeEntryValue(entry.icon) + "\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    if (!entry.mimeTypes.empty()) {
        text += "MimeType=";
        for (const auto& type : entry.mimeTypes) text += type + ";";
        text += "\n";
    }
    return text;
}

}  // namespace orvalis::platform
