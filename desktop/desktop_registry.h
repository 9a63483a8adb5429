#pragma once
// The Registry of this desktop. Every key and value goes into the registry stand-in file, in
// the layout the system registry would hold; and what the layout means is carried out the
// freedesktop way: a class key with an open command becomes a desktop entry in
// $XDG_DATA_HOME/applications, and each extension key that names the class makes that entry
// the default for the extension's MIME type in $XDG_CONFIG_HOME/mimeapps.list. Failures are
// swallowed (SetValue returns false): the callers report nothing.
#include <optional>
#include <string>

#include "core/registry.h"

namespace orvalis::core {
class RegistryStore;
}

namespace orvalis::desktop {

// Where the registry and the desktop integration write.
struct DesktopPlaces {
    std::string registryFile;     // the stand-in file
    std::string applicationsDir;  // desktop entries
    std::string mimeAppsFile;     // the user's mimeapps.list
    std::string mimeDir;          // the user's shared MIME database
    // Links to programs whose path the desktop's shell-script openers cannot read (a blank or
    // a quote in it); empty: no links, the entry names the program itself.
    std::string launcherDir = "";

    // From the XDG base folders as they are now: $XDG_DATA_HOME/orvalis/classes.reg,
    // $XDG_DATA_HOME/applications, $XDG_CONFIG_HOME/mimeapps.list, $XDG_DATA_HOME/mime,
    // $XDG_DATA_HOME/orvalis/bin.
    static DesktopPlaces ForUser();
};

// The MIME type that files with `extension` (without its dot, any case) have on this desktop:
// html and htm are text/html; shtml, which the shared MIME database does not know, gets a type
// of its own (text/x-server-parsed-html, declared in the user's MIME database when first
// associated); any other extension gets the type the shared MIME database gives it. Nullopt
// when the database does not know the extension either.
std::optional<std::string> MimeTypeForExtension(const std::string& extension);

class DesktopRegistry : public core::Registry {
public:
    explicit DesktopRegistry(DesktopPlaces places = DesktopPlaces::ForUser());

    core::RegistryKey CreateKey(const std::string& path) override;
    bool SetValue(const core::RegistryKey& key, const std::string& subKey, const std::string& value) override;

    const DesktopPlaces& Places() const { return places_; }

private:
    bool Publish(const core::RegistryStore& store);
    bool PublishClass(const core::RegistryStore& store, const std::string& classKey);
    bool DeclareOwnType(const std::string& mimeType, const std::string& extension);
    bool MakeDefault(const std::string& mimeType, const std::string& desktopId);
    std::string LaunchablePath(const std::string& program, const std::string& desktopId);

    DesktopPlaces places_;
};

}  // namespace orvalis::desktop
