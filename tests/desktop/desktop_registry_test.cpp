// The desktop's registry of file types: the stand-in file, the desktop entry and the user's
// default applications, read back by the desktop's own tools (gio, desktop-file-validate).
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/desktop_registry.h"
#include "core/mime_apps.h"
#include "core/registry_store.h"
#include "support/run_command.h"
#include "support/xdg_sandbox.h"

namespace orvalis::testing {
namespace {

using namespace orvalis::core;
using namespace orvalis::desktop;

constexpr char kClass[] = "A sample extension.NewExt";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The layout an association writes, through the interface.
void WriteAssociation(Registry& registry, const std::string& extension, const std::string& program) {
    RegistryKey cls = registry.CreateKey(kClass);
    registry.SetValue(cls, "", extension + " File");
    registry.SetValue(registry.CreateKey("." + extension), "", kClass);
    cls = registry.CreateKey(kClass);
    registry.SetValue(cls, "shell\\open\\command", "\"" + program + "\" \"%1\"");
    registry.SetValue(cls, "DefaultIcon", "/opt/icon.png");
}

// An executable at a path with blanks, as the program folder's executable (the desktop takes
// no entry whose program does not exist).
std::string MakeProgram(const XdgSandbox& xdg) {
    std::string dir = xdg.root.File("My Programs");
    std::filesystem::create_directories(dir);
    std::string program = dir + "/Orvalis";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

TEST(MimeTypeForExtension, FixedTypesAndTheSharedDatabase) {
    EXPECT_EQ(MimeTypeForExtension("html"), "text/html");
    EXPECT_EQ(MimeTypeForExtension("HTM"), "text/html");
    EXPECT_EQ(MimeTypeForExtension("shtml"), "text/x-server-parsed-html");
    EXPECT_EQ(MimeTypeForExtension("php"), "application/x-php");
    EXPECT_FALSE(MimeTypeForExtension("no-such-extension-here"));
    EXPECT_FALSE(MimeTypeForExtension(""));
}

TEST(DesktopRegistry, PlacesFollowTheXdgVariables) {
    XdgSandbox xdg;
    DesktopPlaces p = DesktopPlaces::ForUser();
    EXPECT_EQ(p.registryFile, xdg.RegistryFile());
    EXPECT_EQ(p.applicationsDir, xdg.Applications());
    EXPECT_EQ(p.mimeAppsFile, xdg.MimeAppsList());
    xdg.Set("XDG_CONFIG_HOME", "relative/is/ignored");
    xdg.Set("HOME", xdg.root.File("home"));
    EXPECT_EQ(DesktopPlaces::ForUser().mimeAppsFile, xdg.root.File("home") + "/.config/mimeapps.list");
}

TEST(DesktopRegistry, AnAssociationBecomesTheDesktopsDefaultForItsType) {
    XdgSandbox xdg;
    DesktopRegistry registry;
    std::string program = MakeProgram(xdg);
    WriteAssociation(registry, "html", program);

    RegistryStore store = RegistryStore::Load(xdg.RegistryFile());
    EXPECT_EQ(store.Default(".html"), kClass);
    std::string entryFile = xdg.Applications() + "/orvalis-A-sample-extension.NewExt.desktop";
    ASSERT_TRUE(std::filesystem::exists(entryFile));
    std::ifstream in(entryFile);
    std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A program path with a blank is reached through a link every opener reads whole.
    const std::string link = xdg.DataHome() + "/orvalis/bin/orvalis-A-sample-extension.NewExt";
    EXPECT_NE(entry.find("Exec=" + link + " %f\n"), std::string::npos) << entry;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), program);
    EXPECT_NE(entry.find("Name=Orvalis\n"), std::string::npos);
    EXPECT_NE(entry.find("Icon=/opt/icon.png\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=text/html;\n"), std::string::npos);

    if (HaveProgram("desktop-file-validate")) {
        CommandResult v = RunCommand({"desktop-file-validate", entryFile});
        EXPECT_EQ(v.exitStatus, 0) << v.out << v.err;
    }
    // The desktop's own view of the default (GIO reads mimeapps.list and the entry).
    ASSERT_TRUE(HaveProgram("gio"));
    CommandResult mime = RunCommand({"gio", "mime", "text/html"});
    EXPECT_EQ(mime.exitStatus, 0) << mime.err;
    EXPECT_NE(mime.out.find("orvalis-A-sample-extension.NewExt.desktop"), std::string::npos) << mime.out;
    std::string firstLine = mime.out.substr(0, mime.out.find('\n'));
    EXPECT_EQ(firstLine.rfind("Default application for", 0), 0u) << mime.out;
    EXPECT_NE(firstLine.find("orvalis-A-sample-extension.NewExt.desktop"), std::string::npos) << mime.out;
    // And the shell-script tools' view of it.
    if (HaveProgram("xdg-mime")) {
        CommandResult query = RunCommand({"xdg-mime", "query", "default", "text/html"});
        EXPECT_EQ(query.out, "orvalis-A-sample-extension.NewExt.desktop\n") << query.err;
    }
}

// Program folders whose paths no shell-script opener could read whole, and one they can: the
// entry reads right for GIO and for xdg-mime, and a second association follows the program to
// its new place.
TEST(DesktopRegistry, ProgramPathsWithBlanksAndQuotesReachEveryOpener) {
    XdgSandbox xdg;
    DesktopRegistry registry;
    const std::string link = xdg.DataHome() + "/orvalis/bin/orvalis-A-sample-extension.NewExt";
    const std::string entryFile = xdg.Applications() + "/orvalis-A-sample-extension.NewExt.desktop";
    for (const char* folder : {"my programs/Orvalis", "it's \"mine\" now/Orvalis", "plain/Orvalis"}) {
        std::string dir = xdg.root.File(folder);
        std::filesystem::create_directories(dir);
        std::string program = dir + "/Orvalis";
        std::ofstream(program) << "#!/bin/sh\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        WriteAssociation(registry, "html", program);
        std::string entry = ReadAll(entryFile);
        const bool plain = std::string(folder) == "plain/Orvalis";
        EXPECT_NE(entry.find("Exec=" + (plain ? program : link) + " %f\n"), std::string::npos) << folder << entry;
        if (!plain) {
            EXPECT_EQ(std::filesystem::read_symlink(link).string(), program) << folder;
        }
        EXPECT_NE(entry.find("Name=Orvalis\n"), std::string::npos) << folder;
        if (HaveProgram("desktop-file-validate")) {
            CommandResult v = RunCommand({"desktop-file-validate", entryFile});
            EXPECT_EQ(v.exitStatus, 0) << folder << v.out << v.err;
        }
        if (HaveProgram("xdg-mime")) {
            CommandResult query = RunCommand({"xdg-mime", "query", "default", "text/html"});
            EXPECT_EQ(query.out, "orvalis-A-sample-extension.NewExt.desktop\n") << folder << query.err;
        }
        // GIO's reading of the Exec line names the program (through the link where there is one).
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entryFile.c_str());
        ASSERT_NE(info, nullptr) << folder;
        std::string executable = g_app_info_get_executable(G_APP_INFO(info));
        g_object_unref(info);
        EXPECT_EQ(std::filesystem::canonical(executable), std::filesystem::canonical(program)) << folder;
    }
}

TEST(DesktopRegistry, ShtmlGetsATypeOfItsOwnThatTheDesktopKnows) {
    XdgSandbox xdg;
    if (!HaveProgram("update-mime-database")) GTEST_SKIP() << "shared-mime-info is not installed";
    DesktopRegistry registry;
    WriteAssociation(registry, "shtml", MakeProgram(xdg));
    TempFolder docs;
    docs.Write("page.shtml", "<html><body>x</body></html>");
    CommandResult info = RunCommand({"gio", "info", "-a", "standard::content-type", docs.File("page.shtml")});
    EXPECT_NE(info.out.find("text/x-server-parsed-html"), std::string::npos) << info.out << info.err;
    CommandResult mime = RunCommand({"gio", "mime", "text/x-server-parsed-html"});
    EXPECT_NE(mime.out.find("orvalis-A-sample-extension.NewExt.desktop"), std::string::npos) << mime.out;
}

TEST(DesktopRegistry, FailuresAreSwallowed) {
    XdgSandbox xdg;
    // A plain file where the data folder should be: nothing can be written below it.
    xdg.root.Write("data", "not a folder");
    DesktopRegistry registry;
    EXPECT_NO_THROW(WriteAssociation(registry, "htm", "/opt/O/Orvalis"));
    EXPECT_FALSE(registry.SetValue(registry.CreateKey(".htm"), "", kClass));
    EXPECT_FALSE(std::filesystem::exists(xdg.MimeAppsList()));
    // The root's own value is refused.
    XdgSandbox other;
    DesktopRegistry fine;
    EXPECT_FALSE(fine.SetValue(fine.CreateKey(""), "", "x"));
    EXPECT_FALSE(std::filesystem::exists(other.RegistryFile()));
}

}  // namespace
}  // namespace orvalis::testing
