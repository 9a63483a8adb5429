#pragma once
// The system registry of file types as the association code sees it: keys below the classes
// root, addressed by a path whose parts are separated by "\", each with a default (unnamed)
// text value. Two operations, with the meaning of the registry calls RegCreateKeyA and
// RegSetValueA (REG_SZ):
//   CreateKey  creates the key by its path below the root, or opens it when it exists;
//   SetValue   sets the default value of a key, or of its subkey given by a relative path,
//              creating the subkey (and the keys between) when absent.
// Key names compare without regard to ASCII case, as the registry compares them. Callers rely
// on nothing these calls return; the results are there for tests and diagnostics.
#include <string>

namespace orvalis::core {

// An open key: its path below the root ("" is the root itself).
struct RegistryKey {
    std::string path;
};

class Registry {
public:
    virtual ~Registry() = default;
    // The key, created when absent. An empty path opens the root.
    virtual RegistryKey CreateKey(const std::string& path) = 0;
    // False when nothing could be written. The root's own value is never set.
    virtual bool SetValue(const RegistryKey& key, const std::string& subKey, const std::string& value) = 0;
};

// "a" + "\" + "b", leaving out empty parts.
std::string JoinKeyPath(const std::string& key, const std::string& subKey);

}  // namespace orvalis::core
