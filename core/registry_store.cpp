/*
 * Holds registry keys in memory as a vector sorted without regard to case, and converts them to
 * and from REGEDIT4 text. Load gathers a file's lines for Parse, which rebuilds the store through
 * CreateKey and SetDefault, so loaded keys obey the same rules as added ones; Save writes the
 * lines that Text produces. Paths are normalised before they are stored and compared in lower
 * case, so a key keeps the spelling it was first created with.
 */
#include "core/registry_store.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "core/registry.h"
#include "core/settings/file_error.h"
#include "core/settings/line_file.h"

namespace orvalis::core {

namespace {

std::string LowerAscii(std::string s) {
    // std::tolower is undefined for negative char values, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) { return LowerAscii(a) < LowerAscii(b); }

// The path with empty parts (doubled, leading or trailing "\") left out.
std::string Normalise(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    // The "<=" admits an empty last part, which JoinKeyPath drops like the other empty ones:
    // "\a\\b\" becomes "a\b".
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        out = JoinKeyPath(out, path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string Quote(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::optional<std::string> Unquote(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // The bound stops a backslash right before the closing quote from pulling that quote into
        // the value; such a backslash is kept as it stands.
        if (text[i] == '\\' && i + 2 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Left without the closing bracket, so one prefix test fits both the root's header and those of
// the keys below it.
const std::string kRootPrefix = std::string("[") + kClassesRoot;

}  // namespace

std::string JoinKeyPath(const std::string& key, const std::string& subKey) {
    if (key.empty()) return subKey;
    if (subKey.empty()) return key;
    return key + "\\" + subKey;
}

bool SameKeyPath(const std::string& a, const std::string& b) { return LowerAscii(Normalise(a)) == LowerAscii(Normalise(b)); }

RegistryStore RegistryStore::Load(const std::string& file) {
    std::ifstream probe(file, std::ios::binary);
    if (!probe) return {};
    settings::LineFileReader reader(file);
    std::string text;
    // Keys and values of ours are short; an over-long line is a foreign one, passed over
    // without being held (and so not kept when the store is saved again).
    while (!reader.AtEnd())
        if (auto line = reader.ReadLine(settings::kLongestLine)) text += *line + "\n";
    return Parse(text);
}

RegistryStore RegistryStore::Parse(const std::string& text) {
    RegistryStore store;
    std::optional<std::string> current;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.rfind(kRootPrefix, 0) == 0 && line.back() == ']') {
            std::string rest = line.substr(kRootPrefix.size(), line.size() - kRootPrefix.size() - 1);
            // After the prefix only "\" or the end may follow; anything else is a longer root name
            // that merely begins alike.
            if (!rest.empty() && rest.front() != '\\') {
                current.reset();  // another root
                continue;
            }
            current = Normalise(rest);
            // A header naming the root itself leaves no current key, so a value line under it is
            // ignored.
            if (!current->empty()) store.CreateKey(*current);
            else current.reset();
        } else if (current && line.rfind("@=", 0) == 0) {
            // A value that is not in double quotes is passed over, and the key stays without one.
            if (auto value = Unquote(line.substr(2))) store.SetDefault(*current, *value);
        } else if (!line.empty() && line.front() == '[') {
            // Any other header ends the current key, so the values below it are not credited to
            // the key before.
            current.reset();
        }
    }
    return store;
}

std::string RegistryStore::Text() const {
    std::string text = "REGEDIT4\n";
    for (const Key& key : keys_) {
        text += "\n[" + std::string(kClassesRoot) + "\\" + key.path + "]\n";
        if (key.value) text += "@=" + Quote(*key.value) + "\n";
    }
    return text + "\n";
}

void RegistryStore::Save(const std::string& file) const {
    std::vector<std::string> lines;
    std::string text = Text();
    std::size_t start = 0;
    while (start < text.size()) {
        // Text ends every line with a line feed, so this search always finds one.
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    settings::WriteLineFile(file, lines);
}

// Casting const away is sound because this overload runs only on a non-const store. The pointer
// refers into the vector, so adding a key can invalidate it.
RegistryStore::Key* RegistryStore::Find(const std::string& path) {
    return const_cast<Key*>(static_cast<const RegistryStore*>(this)->Find(path));
}

const RegistryStore::Key* RegistryStore::Find(const std::string& path) const {
    std::string wanted = LowerAscii(Normalise(path));
    for (const Key& key : keys_)
        if (LowerAscii(key.path) == wanted) return &key;
    return nullptr;
}

// Expects a normalised path. Inserting at the lower bound keeps the vector sorted, and a parent,
// being a prefix of its children, stands before them.
bool RegistryStore::AddOne(const std::string& path) {
    if (path.empty() || Find(path)) return false;
    auto at = std::lower_bound(keys_.begin(), keys_.end(), path,
                               [](const Key& k, const std::string& p) { return LessIgnoringCase(k.path, p); });
    keys_.insert(at, Key{path, std::nullopt});
    return true;
}

// Adds the missing parents first: "a\b\c" tries "a", then "a\b", then the whole path. True when at
// least one of them was new.
bool RegistryStore::CreateKey(const std::string& path) {
    std::string normal = Normalise(path);
    bool added = false;
    for (std::size_t pos = normal.find('\\'); pos != std::string::npos; pos = normal.find('\\', pos + 1))
        added |= AddOne(normal.substr(0, pos));
    added |= AddOne(normal);
    return added;
}

bool RegistryStore::SetDefault(const std::string& path, const std::string& value) {
    if (Normalise(path).empty()) return false;
    bool changed = CreateKey(path);
    // Looked up only after CreateKey, which may move the keys; the path is not empty, so the key
    // exists by now.
    Key* key = Find(path);
    // A key without a value differs from one holding empty text, so setting "" for the first time
    // counts as a change.
    if (key->value != value) {
        key->value = value;
        changed = true;
    }
    return changed;
}

// Nullopt covers both an absent key and one without a value; HasKey tells them apart.
std::optional<std::string> RegistryStore::Default(const std::string& path) const {
    const Key* key = Find(path);
    return key ? key->value : std::nullopt;
}

bool RegistryStore::HasKey(const std::string& path) const { return Find(path) != nullptr; }

std::vector<std::string> RegistryStore::Keys() const {
    std::vector<std::string> out;
    for (const Key& key : keys_) out.push_back(key.path);
    return out;
}

}  // namespace orvalis::core
