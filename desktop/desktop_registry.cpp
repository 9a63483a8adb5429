#include "desktop/desktop_registry.h"

#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/desktop_entry.h"
#include "core/mime_apps.h"
#include "desktop/process_start.h"
#include "core/registry_store.h"
#include "core/settings/file_error.h"
#include "core/settings/line_file.h"
#include "core/xdg_dirs.h"

namespace orvalis::desktop {

namespace {

// Extensions whose type is fixed here rather than asked of the shared MIME database.
struct KnownExtension {
    const char* extension;
    const char* mimeType;
    bool declaredHere;  // the database does not know it: we declare the type ourselves
};
constexpr KnownExtension kKnownExtensions[] = {
    {"html", "text/html", false},
    {"htm", "text/html", false},
    {"shtml", "text/x-server-parsed-html", true},
};

std::string LowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const KnownExtension* Known(const std::string& extension) {
    std::string lower = LowerAscii(extension);
    for (const auto& k : kKnownExtensions)
        if (lower == k.extension) return &k;
    return nullptr;
}

// The file's bytes; nullopt when it does not exist. Throws when it exists but cannot be read,
// so a file we cannot read is never replaced by one that lost its content.
std::optional<std::string> ReadIfPresent(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw settings::FileError::FromNumber(settings::kPermissionDenied);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file that is a symbolic link is written where the link points (a user who keeps
// mimeapps.list among their dotfiles keeps the link).
std::string ResolveLink(const std::string& path) {
    char resolved[PATH_MAX];
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec) && ::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

bool WriteIfChanged(const std::string& path, const std::string& bytes) {
    if (ReadIfPresent(path) == bytes) return true;
    if (!core::MakeFolders(std::filesystem::path(path).parent_path().string())) return false;
    settings::WriteWholeFile(path, bytes);
    return true;
}

bool IsTopLevel(const std::string& key) { return key.find('\\') == std::string::npos; }

// A path the desktop's shell-script openers (xdg-open, xdg-mime) take whole: they cut the Exec
// line at blanks without reading its quotes and hand the first word to the shell unquoted.
bool ScriptSafe(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    for (char c : path) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@' || c == '=';
        if (!safe) return false;
    }
    return true;
}

}  // namespace

DesktopPlaces DesktopPlaces::ForUser() {
    std::string data = core::UserDataHome();
    return {data + "/orvalis/classes.reg", data + "/applications", core::UserConfigHome() + "/mimeapps.list",
            data + "/mime", data + "/orvalis/bin"};
}

std::optional<std::string> MimeTypeForExtension(const std::string& extension) {
    if (extension.empty()) return std::nullopt;
    if (const KnownExtension* k = Known(extension)) return std::string(k->mimeType);
    gboolean uncertain = FALSE;
    std::string name = "document." + LowerAscii(extension);
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    std::optional<std::string> result;
    if (type && !uncertain) {
        gchar* mime = g_content_type_get_mime_type(type);
        if (mime) result = mime;
        g_free(mime);
    }
    g_free(type);
    return result;
}

DesktopRegistry::DesktopRegistry(DesktopPlaces places) : places_(std::move(places)) {}

core::RegistryKey DesktopRegistry::CreateKey(const std::string& path) {
    try {
        core::RegistryStore store = core::RegistryStore::Load(places_.registryFile);
        if (store.CreateKey(path)) {
            if (core::MakeFolders(std::filesystem::path(places_.registryFile).parent_path().string()))
                store.Save(places_.registryFile);
        }
    } catch (const settings::FileError&) {
    }
    return core::RegistryKey{path};
}

bool DesktopRegistry::SetValue(const core::RegistryKey& key, const std::string& subKey, const std::string& value) {
    std::string path = core::JoinKeyPath(key.path, subKey);
    try {
        core::RegistryStore store = core::RegistryStore::Load(places_.registryFile);
        if (!store.SetDefault(path, value)) return !store.Default(path) ? false : Publish(store);
        if (!core::MakeFolders(std::filesystem::path(places_.registryFile).parent_path().string())) return false;
        store.Save(places_.registryFile);
        return Publish(store);
    } catch (const settings::FileError&) {
        return false;
    }
}

bool DesktopRegistry::Publish(const core::RegistryStore& store) {
    bool ok = true;
    for (const auto& key : store.Keys()) {
        if (!IsTopLevel(key) || key.front() == '.') continue;
        if (!store.Default(key + "\\shell\\open\\command")) continue;
        ok &= PublishClass(store, key);
    }
    return ok;
}

bool DesktopRegistry::PublishClass(const core::RegistryStore& store, const std::string& classKey) {
    std::vector<std::string> words = core::SplitOpenCommand(*store.Default(classKey + "\\shell\\open\\command"));
    if (words.empty() || words[0].empty()) return false;
    const std::string program = words[0];
    std::string id = core::DesktopFileIdForClass(classKey);
    words[0] = LaunchablePath(program, id);
    auto exec = core::ExecFromOpenCommand(words);
    if (!exec) return false;

    // The extensions of the class, and their types, in the registry's order.
    std::vector<std::string> types;
    std::vector<std::pair<std::string, std::string>> declared;  // (type, extension) we declare
    for (const auto& key : store.Keys()) {
        if (!IsTopLevel(key) || key.front() != '.') continue;
        auto target = store.Default(key);
        if (!target || !core::SameKeyPath(*target, classKey)) continue;
        std::string extension = key.substr(1);
        auto type = MimeTypeForExtension(extension);
        if (!type) continue;
        if (std::find(types.begin(), types.end(), *type) == types.end()) types.push_back(*type);
        if (const KnownExtension* k = Known(extension); k && k->declaredHere) declared.emplace_back(*type, extension);
    }

    core::DesktopEntry entry;
    // The entry is the program that opens these files, and desktops list it by that name (the
    // file type's own display name stays in the registry).
    entry.name = std::filesystem::path(program).filename().string();
    if (entry.name.empty()) entry.name = classKey;
    entry.exec = *exec;
    entry.icon = store.Default(classKey + "\\DefaultIcon").value_or("");
    entry.mimeTypes = types;

    bool ok = true;
    for (const auto& [type, extension] : declared) ok &= DeclareOwnType(type, extension);
    ok &= WriteIfChanged(places_.applicationsDir + "/" + id, core::DesktopEntryText(entry));
    for (const auto& type : types) ok &= MakeDefault(type, id);
    return ok;
}

std::string DesktopRegistry::LaunchablePath(const std::string& program, const std::string& desktopId) {
    // GIO and the desktops read the quoted Exec line by freedesktop.org's desktop entry quoting rules;
    // the shell-script openers do not. For them the entry names a link without blanks or
    // quotes that leads to the program (which finds its folder through /proc/self/exe, so it
    // runs as if started from its own path). Where no such link can be made, the quoted path.
    if (ScriptSafe(program) || places_.launcherDir.empty()) return program;
    std::string link = places_.launcherDir + "/" + desktopId.substr(0, desktopId.rfind(".desktop"));
    if (!ScriptSafe(link) || !core::MakeFolders(places_.launcherDir)) return program;
    std::error_code ec;
    if (std::filesystem::is_symlink(link, ec) && std::filesystem::read_symlink(link, ec) == program) return link;
    const std::string fresh = link + ".new";
    std::filesystem::remove(fresh, ec);
    std::filesystem::create_symlink(program, fresh, ec);
    if (ec) return program;
    std::filesystem::rename(fresh, link, ec);
    if (ec) {
        std::filesystem::remove(fresh, ec);
        return program;
    }
    return link;
}

bool DesktopRegistry::DeclareOwnType(const std::string& mimeType, const std::string& extension) {
    // shared-mime-info's package format; update-mime-database compiles the user's database.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + mimeType + "\">\n"
        "    <comment>Server-parsed HTML document</comment>\n"
        "    <sub-class-of type=\"text/html\"/>\n"
        "    <glob pattern=\"*." + LowerAscii(extension) + "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    std::string file = places_.mimeDir + "/packages/orvalis-" + LowerAscii(extension) + ".xml";
    if (ReadIfPresent(file) == xml) return true;
    if (!WriteIfChanged(file, xml)) return false;
    return RunProcess({"update-mime-database", places_.mimeDir});
}

// Not g_app_info_set_as_default_for_type: it rewrites the whole of mimeapps.list through a
// key file (comments and spacing lost, the type's other programs dropped, an [Added
// Associations] line added), replaces a linked file by a file of its own, writes only under the
// XDG config folder GLib read at its first use, and finds the entry only once its cached view
// of the applications folders has caught up.
bool DesktopRegistry::MakeDefault(const std::string& mimeType, const std::string& desktopId) {
    std::string file = ResolveLink(places_.mimeAppsFile);
    std::string before = ReadIfPresent(file).value_or("");
    std::string after = core::WithDefaultApplication(before, mimeType, desktopId);
    if (after == before) return true;
    return WriteIfChanged(file, after);
}

}  // namespace orvalis::desktop
