#include "core/desktop_entry.h"

#include <glib.h>

namespace orvalis::core {

namespace {

// A rest of the command that reads as plain words: bare ones without quotes, or quoted ones
// without a quote inside.
bool PlainWords(const std::string& rest) {
    std::size_t i = 0;
    const std::size_t n = rest.size();
    while (i < n) {
        if (rest[i] == ' ') {
            ++i;
            continue;
        }
        if (rest[i] == '"') {
            std::size_t close = rest.find('"', i + 1);
            if (close == std::string::npos || (close + 1 < n && rest[close + 1] != ' ')) return false;
            i = close + 1;
        } else {
            while (i < n && rest[i] != ' ')
                if (rest[i++] == '"') return false;
        }
    }
    return true;
}

}  // namespace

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
            // The quote that closes the word is followed by a blank or the end. The program's
            // path (the first word) may itself hold a quote followed by a blank: its word closes
            // at the last such quote after which the rest still reads as plain words (the
            // document's "%1"), else at the end of the command.
            std::size_t close = std::string::npos, first = std::string::npos;
            for (std::size_t j = i; j < n; ++j) {
                if (command[j] != '"' || (j + 1 < n && command[j + 1] != ' ')) continue;
                if (first == std::string::npos) first = j;
                if (!words.empty()) break;
                std::string rest = command.substr(j + 1);
                bool empty = rest.find_first_not_of(' ') == std::string::npos;
                if (empty ? close == std::string::npos : PlainWords(rest)) close = j;
            }
            if (close == std::string::npos) close = first;
            if (close == std::string::npos) close = n;
            word = command.substr(i, close - i);
            i = close < n ? close + 1 : n;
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
    static constexpr char kGroup[] = "Desktop Entry";
    GKeyFile* file = g_key_file_new();
    // The values go in as the entry's text holds them: the strings escaped by our rules (the
    // Exec quoting needs them undone in a known way), the list with its closing ";".
    auto put = [file](const char* key, const std::string& value) {
        g_key_file_set_value(file, kGroup, key, value.c_str());
    };
    put("Type", "Application");
    put("Version", "1.4");
    put("Name", EscapeEntryValue(entry.name));
    put("Exec", entry.exec);
    if (!entry.icon.empty()) put("Icon", EscapeEntryValue(entry.icon));
    put("Terminal", "false");
    put("NoDisplay", "true");
    if (!entry.mimeTypes.empty()) {
        std::string types;
        for (const auto& type : entry.mimeTypes) types += type + ";";
        put("MimeType", types);
    }
    gsize length = 0;
    gchar* data = g_key_file_to_data(file, &length, nullptr);
    std::string text(data, length);
    g_free(data);
    g_key_file_free(file);
    return text;
}

}  // namespace orvalis::core
