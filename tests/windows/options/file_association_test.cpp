// The association class on the desktop's registry: its three errors come before anything is
// written, and a program folder with blanks stays one quoted unit in the command and in the
// desktop entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "windows/options/file_association.h"
#include "options_fixture.h"
#include "core/desktop_entry.h"
#include "desktop/desktop_registry.h"
#include "core/registry_store.h"

namespace orvalis::testing {
namespace {

using options::AssociateError;
using options::FileAssociation;

// Sets the association's public fields, calls Associate() and then reads back what it left in a
// temporary desktop environment: registry keys, desktop entry and program link. Required fields
// are checked in the order title, class, command, so with several missing the first one decides
// the error number. In each test the sandbox is declared before the registry and the association,
// so it is destroyed after them and its folders outlast both.
TEST(FileAssociation, MissingRequiredPropertiesRaiseTheirErrorsBeforeAnythingIsWritten) {
    struct Case {
        const char* title;
        const char* cls;
        const char* command;
        int number;
        const char* description;
    };
    const Case cases[] = {
        {"", "", "", 922, "Associate Class - Application title not specified"},
        {"", "C", "/p", 922, "Associate Class - Application title not specified"},
        {"T", "", "", 926, "Associate Class - Application Class name not specified"},
        {"T", "", "/p", 926, "Associate Class - Application Class name not specified"},
        {"T", "C", "", 930, "Associate Class - Command line of the program not specified"},
    };
    for (const auto& c : cases) {
        // A new sandbox for each row, so the check for leftover files below sees only what this
        // row's call wrote.
        XdgSandbox xdg;
        desktop::DesktopRegistry registry;
        FileAssociation a(registry);
        a.Title = c.title;
        a.Class = c.cls;
        a.AppCommand = c.command;
        a.Extension = ".htm";      // not required
        a.DefaultIcon = "/i.png";  // not required
        try {
            a.Associate();
            // Without this line a call that raised nothing would skip the handler and its checks.
            // The failure is not fatal, so the remaining rows still run.
            ADD_FAILURE() << "no error for " << c.number;
        } catch (const AssociateError& e) {
            EXPECT_EQ(e.Number(), c.number);
            EXPECT_EQ(e.Source(), "Associate Class");
            EXPECT_EQ(e.Description(), c.description);
        }
        EXPECT_EQ(FilesBelow(xdg.root.Path()), std::vector<std::string>{}) << c.number;
    }
}

// The all-empty row of the table above pins the number; here the fields are left untouched to show
// that they start empty.
TEST(FileAssociation, ANewObjectHasEmptyPropertiesAndRaises922) {
    XdgSandbox xdg;
    desktop::DesktopRegistry registry;
    FileAssociation a(registry);
    for (const std::string* p : {&a.Title, &a.Class, &a.Extension, &a.AppCommand, &a.DefaultIcon}) EXPECT_EQ(*p, "");
    EXPECT_THROW(a.Associate(), AssociateError);
}

TEST(FileAssociation, AProgramPathWithBlanksStaysOneQuotedUnit) {
    XdgSandbox xdg;
    desktop::DesktopRegistry registry;
    FileAssociation a(registry);
    const std::string program = xdg.root.File("My Programs/Orvalis Browser/Orvalis");
    a.Title = "html File";
    a.Class = "A sample extension.NewExt";
    a.Extension = ".html";
    a.AppCommand = program;
    a.DefaultIcon = xdg.root.File("My Programs/Orvalis Browser/Orvalis.png");
    a.Associate();
    auto store = core::RegistryStore::Load(xdg.RegistryFile());
    std::string command = *store.Default("A sample extension.NewExt\\shell\\open\\command");
    // Both the program and the document placeholder are quoted. Unquoted, "My Programs/Orvalis
    // Browser" would fall apart at its blanks; the split below must return exactly two arguments
    // with the quotes removed.
    EXPECT_EQ(command, "\"" + program + "\" \"%1\"");
    EXPECT_EQ(core::SplitOpenCommand(command), (std::vector<std::string>{program, "%1"}));
    // The file name comes from the class: its blanks become dashes and its dot stays.
    std::string entry = ReadFile(xdg.Applications() + "/orvalis-A-sample-extension.NewExt.desktop");
    // The entry runs the program through a link whose path every desktop opener reads whole.
    const std::string link = xdg.DataHome() + "/orvalis/bin/orvalis-A-sample-extension.NewExt";
    // The link's name is built from the class in the same way, so the blanks of the program's path
    // do not reach the Exec line, which can go without quotes.
    EXPECT_NE(entry.find("Exec=" + link + " %f\n"), std::string::npos) << entry;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), program);
    // The entry shows the program's name, not the Title set above.
    EXPECT_NE(entry.find("Name=Orvalis\n"), std::string::npos) << entry;
}

TEST(FileAssociation, AnEmptyExtensionWritesNoExtensionKey) {
    XdgSandbox xdg;
    desktop::DesktopRegistry registry;
    FileAssociation a(registry);
    a.Title = "t";
    a.Class = "C";
    a.AppCommand = "/p";
    a.Associate();
    auto store = core::RegistryStore::Load(xdg.RegistryFile());
    // Comparing the whole list also proves that nothing extra was written, such as a key with an
    // empty name for the extension.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"C", "C\\DefaultIcon", "C\\shell", "C\\shell\\open",
                                                      "C\\shell\\open\\command"}));
    // An icon that was not set still gets its key, with an empty value.
    EXPECT_EQ(store.Default("C\\DefaultIcon"), "");
}

}  // namespace
}  // namespace orvalis::testing
