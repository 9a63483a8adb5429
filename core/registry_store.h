#pragma once
// The registry stand-in file: the keys and default values written through the Registry
// interface, kept in the text form of a registry export (REGEDIT4), so the layout can be read
// and compared as it would stand in the system registry:
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\.htm]
//   @="A sample extension.NewExt"
//
// Keys are listed in sorted order (ignoring ASCII case), each once; a key without a default
// value has no "@=" line. In values, "\" and a double quote are written as \\ and \".
#include <optional>
#include <string>
#include <vector>

namespace orvalis::core {

inline constexpr char kClassesRoot[] = "HKEY_CLASSES_ROOT";

class RegistryStore {
public:
    // The store a file holds: empty when the file is missing. Lines it does not understand
    // are skipped. Throws settings::FileError when the file exists but cannot be read.
    static RegistryStore Load(const std::string& file);
    static RegistryStore Parse(const std::string& text);
    // Writes the store anew (safe write: new file, then rename). Throws settings::FileError.
    void Save(const std::string& file) const;
    std::string Text() const;

    // Creates the key and every key above it that is missing. True when something was added.
    bool CreateKey(const std::string& path);
    // Creates the key as above, then sets its default value. True when something changed.
    bool SetDefault(const std::string& path, const std::string& value);
    // The key's default value; nullopt when the key or its value does not exist.
    std::optional<std::string> Default(const std::string& path) const;
    bool HasKey(const std::string& path) const;
    // Every key, in the file's order.
    std::vector<std::string> Keys() const;

private:
    struct Key {
        std::string path;
        std::optional<std::string> value;
    };
    Key* Find(const std::string& path);
    const Key* Find(const std::string& path) const;
    bool AddOne(const std::string& path);

    std::vector<Key> keys_;  // kept sorted
};

// Two key paths name the same key.
bool SameKeyPath(const std::string& a, const std::string& b);

}  // namespace orvalis::core
