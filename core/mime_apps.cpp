#include "core/mime_apps.h"

#include <optional>
#include <vector>

namespace orvalis::core {

namespace {

constexpr char kDefaultGroup[] = "[Default Applications]";

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// One line as it stands in the file: its content and its line end ("\n", "\r\n" or none).
struct Line {
    std::string content;
    std::string end;
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back({text.substr(start), ""});
            break;
        }
        std::size_t contentEnd = (nl > start && text[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back({text.substr(start, contentEnd - start), text.substr(contentEnd, nl + 1 - contentEnd)});
        start = nl + 1;
    }
    return lines;
}

bool IsGroupHeader(const std::string& content) {
    std::string t = Trim(content);
    return !t.empty() && t.front() == '[';
}

// The key of a "key=value" line, or nullopt for comments, blanks and headers.
std::optional<std::string> KeyOf(const std::string& content) {
    std::string t = Trim(content);
    if (t.empty() || t.front() == '#' || t.front() == '[') return std::nullopt;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return Trim(t.substr(0, eq));
}

std::vector<std::string> ValueList(const std::string& content) {
    std::vector<std::string> ids;
    std::string value = content.substr(content.find('=') + 1);
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t semi = value.find(';', start);
        if (semi == std::string::npos) semi = value.size();
        std::string id = Trim(value.substr(start, semi - start));
        if (!id.empty()) ids.push_back(id);
        start = semi + 1;
    }
    return ids;
}

// Index range [first, last) of the lines of the first [Default Applications] group, after
// its header; nullopt when there is no such group.
std::optional<std::pair<std::size_t, std::size_t>> DefaultGroup(const std::vector<Line>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Trim(lines[i].content) != kDefaultGroup) continue;
        std::size_t j = i + 1;
        while (j < lines.size() && !IsGroupHeader(lines[j].content)) ++j;
        return std::make_pair(i + 1, j);
    }
    return std::nullopt;
}

}  // namespace

std::string DefaultApplication(const std::string& text, const std::string& mimeType) {
    auto lines = SplitLines(text);
    auto group = DefaultGroup(lines);
    if (!group) return "";
    for (std::size_t i = group->first; i < group->second; ++i) {
        if (KeyOf(lines[i].content) != mimeType) continue;
        auto ids = ValueList(lines[i].content);
        return ids.empty() ? "" : ids.front();
    }
    return "";
}

std::string WithDefaultApplication(const std::string& text, const std::string& mimeType,
                                   const std::string& desktopId) {
    auto lines = SplitLines(text);
    auto group = DefaultGroup(lines);
    std::string newValue = mimeType + "=" + desktopId + ";";

    if (!group) {
        std::string out = text;
        if (!out.empty() && out.back() != '\n') out += '\n';
        if (!out.empty()) out += '\n';
        return out + kDefaultGroup + "\n" + newValue + "\n";
    }
    for (std::size_t i = group->first; i < group->second; ++i) {
        if (KeyOf(lines[i].content) != mimeType) continue;
        auto ids = ValueList(lines[i].content);
        if (!ids.empty() && ids.front() == desktopId) return text;
        for (const auto& id : ids)
            if (id != desktopId) newValue += id + ";";
        lines[i].content = newValue;
        std::string out;
        for (const auto& line : lines) out += line.content + line.end;
        return out;
    }
    // A new line after the group's last line that is not blank, so blank lines that separate
    // it from the next group stay where they are.
    std::size_t at = group->second;
    while (at > group->first && Trim(lines[at - 1].content).empty()) --at;
    std::string end = (at > 0 && !lines[at - 1].end.empty()) ? lines[at - 1].end : "\n";
    if (at > 0 && lines[at - 1].end.empty()) lines[at - 1].end = "\n";  // the file's last line
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{newValue, end});
    std::string out;
    for (const auto& line : lines) out += line.content + line.end;
    return out;
}

}  // namespace orvalis::core
