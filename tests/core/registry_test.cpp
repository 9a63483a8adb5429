// The registry stand-in file, the desktop entry text and the mimeapps.list editing: the parts
// of the file-type registry that are pure text.
#include <glib.h>
#include <gtest/gtest.h>

#include "core/desktop_entry.h"
#include "core/mime_apps.h"
#include "core/registry.h"
#include "core/registry_store.h"
#include "support/temp_folder.h"

namespace orvalis::testing {
namespace {

using namespace orvalis::core;

// SetDefault and CreateKey return true only when the store changed, so the false results here are
// as much part of the contract as the true ones.
TEST(RegistryStore, KeysAreCreatedWithTheKeysAboveThemAndCompareIgnoringCase) {
    core::RegistryStore store;
    EXPECT_TRUE(store.SetDefault("Cls\\shell\\open\\command", "\"x\" \"%1\""));
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Cls", "Cls\\shell", "Cls\\shell\\open", "Cls\\shell\\open\\command"}));
    // A key created only as a parent exists but has no default value, which differs from holding
    // an empty one.
    EXPECT_FALSE(store.Default("Cls"));
    EXPECT_EQ(store.Default("cls\\SHELL\\open\\command"), "\"x\" \"%1\"");
    EXPECT_FALSE(store.CreateKey("CLS\\Shell"));  // already there, under its first spelling
    EXPECT_FALSE(store.SetDefault("cls\\shell\\open\\command", "\"x\" \"%1\""));  // unchanged
    EXPECT_FALSE(store.SetDefault("", "root value"));  // the root's value is never set
    EXPECT_FALSE(store.SetDefault("\\", "root value"));
    // The outer backslashes leave empty parts, so this creates .htm, while a lone backslash above
    // leaves no part at all and means the root.
    EXPECT_TRUE(store.SetDefault("\\.htm\\", "Cls"));  // empty parts dropped
    EXPECT_TRUE(store.HasKey(".htm"));
}

// Compares the text in memory, the bytes on disk and the store loaded back, so a mistake in
// writing cannot hide behind a matching mistake in reading.
TEST(RegistryStore, TextRoundTripsThroughTheFile) {
    core::RegistryStore store;
    store.SetDefault("A sample extension.NewExt", "htm File");
    store.SetDefault(".htm", "A sample extension.NewExt");
    store.SetDefault("A sample extension.NewExt\\shell\\open\\command", "\"/opt/my dir/Orvalis\" \"%1\"");
    store.SetDefault("A sample extension.NewExt\\DefaultIcon", "C:\\icons\\x.ico");
    store.CreateKey("Empty");
    // Keys come out sorted, not in creation order: .htm was set second but leads, as a dot sorts
    // before A. A key without a value, such as shell or Empty, is a bare header. Backslashes and
    // quotes are escaped inside values, while the backslashes in a header separate keys and stay
    // single.
    const std::string expected =
        "REGEDIT4\n"
        "\n[HKEY_CLASSES_ROOT\\.htm]\n@=\"A sample extension.NewExt\"\n"
        "\n[HKEY_CLASSES_ROOT\\A sample extension.NewExt]\n@=\"htm File\"\n"
        "\n[HKEY_CLASSES_ROOT\\A sample extension.NewExt\\DefaultIcon]\n@=\"C:\\\\icons\\\\x.ico\"\n"
        "\n[HKEY_CLASSES_ROOT\\A sample extension.NewExt\\shell]\n"
        "\n[HKEY_CLASSES_ROOT\\A sample extension.NewExt\\shell\\open]\n"
        "\n[HKEY_CLASSES_ROOT\\A sample extension.NewExt\\shell\\open\\command]\n"
        "@=\"\\\"/opt/my dir/Orvalis\\\" \\\"%1\\\"\"\n"
        "\n[HKEY_CLASSES_ROOT\\Empty]\n\n";
    EXPECT_EQ(store.Text(), expected);

    TempFolder dir;
    store.Save(dir.File("classes.reg"));
    EXPECT_NE(dir.Read("classes.reg").find("\r\n@=\"htm File\"\r\n"), std::string::npos);  // CR LF lines
    core::RegistryStore back = core::RegistryStore::Load(dir.File("classes.reg"));
    // Text uses LF and the saved file CR LF, so equality here also shows that loading leaves no CR
    // in a key or value.
    EXPECT_EQ(back.Text(), expected);
    EXPECT_EQ(back.Default("A sample extension.NewExt\\DefaultIcon"), "C:\\icons\\x.ico");
    // A file that is not there loads as an empty store, not as an error.
    EXPECT_TRUE(core::RegistryStore::Load(dir.File("missing.reg")).Keys().empty());

    // A foreign over-long line is passed over; the keys around it stay.
    dir.Write("long.reg", "[HKEY_CLASSES_ROOT\\.a]\r\n@=\"A\"\r\n" + std::string(70000, 'x') +
                              "\r\n[HKEY_CLASSES_ROOT\\.b]\r\n@=\"B\"\r\n");
    // The long line lies between two keys, so .b is found only if reading picks up again at the
    // next line end.
    core::RegistryStore longLine = core::RegistryStore::Load(dir.File("long.reg"));
    EXPECT_EQ(longLine.Default(".a"), "A");
    EXPECT_EQ(longLine.Default(".b"), "B");
    EXPECT_EQ(longLine.Text().find("xxx"), std::string::npos);
}

// A default value belongs to the header above it, so skipping the other root must also drop its
// "no". Under .php, the named value and the unquoted @=broken must leave the earlier "C"
// untouched.
TEST(RegistryStore, ForeignLinesAndOtherRootsAreSkipped) {
    core::RegistryStore store = core::RegistryStore::Parse(
        "Windows Registry Editor Version 5.00\r\n; comment\r\n[HKEY_CURRENT_USER\\Software]\r\n@=\"no\"\r\n"
        "[HKEY_CLASSES_ROOT\\.php]\r\n@=\"C\"\r\n\"Named\"=\"ignored\"\r\n@=broken\r\n");
    EXPECT_EQ(store.Keys(), std::vector<std::string>{".php"});
    EXPECT_EQ(store.Default(".php"), "C");
}

// An open command is split into words, and the words become an Exec line in which %1 turns into %f
// and a literal percent sign is doubled.
TEST(OpenCommand, WordsAndExecLine) {
    struct Case {
        const char* command;
        std::vector<std::string> words;
        const char* exec;
    };
    // Reserved characters are escaped twice, once for the quoted argument and once for the desktop
    // entry string. A dollar sign thus gets two backslashes in front, and one backslash in the
    // path becomes four. A path without blanks or reserved characters stays unquoted. In the
    // command itself a backslash escapes nothing, so a quote after it can still close the word.
    const Case cases[] = {
        {"\"/opt/Orvalis/Orvalis\" \"%1\"", {"/opt/Orvalis/Orvalis", "%1"}, "/opt/Orvalis/Orvalis %f"},
        {"\"/opt/100%/Orvalis\" \"%1\"", {"/opt/100%/Orvalis", "%1"}, "/opt/100%%/Orvalis %f"},
        {"\"/home/a b/My Programs/Orvalis\" \"%1\"", {"/home/a b/My Programs/Orvalis", "%1"},
         "\"/home/a b/My Programs/Orvalis\" %f"},
        // Characters the Exec key reserves, and a percent sign, inside the program path.
        {"\"/x/$HOME `id` 100%\\\" \"%1\"", {"/x/$HOME `id` 100%\\", "%1"},
         "\"/x/\\\\$HOME \\\\`id\\\\` 100%%\\\\\\\\\" %f"},
        // A double quote inside the path that is not followed by a blank stays in the word.
        {"\"/x/a\"b/Orvalis\" \"%1\"", {"/x/a\"b/Orvalis", "%1"}, "\"/x/a\\\\\"b/Orvalis\" %f"},
        // A quote followed by a blank inside the program path: the program's word runs to the
        // quote before the document's word.
        {"\"/home/me/my \"q\" programs/Orvalis\" \"%1\"", {"/home/me/my \"q\" programs/Orvalis", "%1"},
         "\"/home/me/my \\\\\"q\\\\\" programs/Orvalis\" %f"},
        {"\"/x/a\" \"b/Orvalis\" \"%1\"", {"/x/a\" \"b/Orvalis", "%1"}, "\"/x/a\\\\\" \\\\\"b/Orvalis\" %f"},
        {"\"/x/my \"q\" p/Orvalis\"", {"/x/my \"q\" p/Orvalis"}, "\"/x/my \\\\\"q\\\\\" p/Orvalis\""},
        {"plain %1", {"plain", "%1"}, "plain %f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::SplitOpenCommand(c.command), c.words) << c.command;
        // Takes the expected words, not the result of the split, so a splitting error does not
        // show up here as a second failure.
        EXPECT_EQ(core::ExecFromOpenCommand(c.words), c.exec) << c.command;
    }
    EXPECT_TRUE(core::SplitOpenCommand("   ").empty());
    // With no words, or with an empty program word, there is nothing to run and no Exec value
    // results.
    EXPECT_FALSE(core::ExecFromOpenCommand({}));
    EXPECT_FALSE(core::ExecFromOpenCommand({"", "%1"}));
}

TEST(DesktopEntryText, IdAndText) {
    // Blanks, slashes and backslashes become hyphens, since the id serves as a file name; the dot
    // in .NewExt stays.
    EXPECT_EQ(core::DesktopFileIdForClass("A sample extension.NewExt"), "orvalis-A-sample-extension.NewExt.desktop");
    EXPECT_EQ(core::DesktopFileIdForClass("a/b\\c"), "orvalis-a-b-c.desktop");
    // The exec string arrives already quoted and appears unchanged, and the type list ends with a
    // semicolon after its last item.
    std::string text = core::DesktopEntryText({"php File", "\"/opt/O\" %f", "/opt/O/Orvalis.png", {"text/html", "application/x-php"}});
    EXPECT_EQ(text,
              "[Desktop Entry]\nType=Application\nVersion=1.4\nName=php File\nExec=\"/opt/O\" %f\n"
              "Icon=/opt/O/Orvalis.png\nTerminal=false\nNoDisplay=true\nMimeType=text/html;application/x-php;\n");
    // A line feed is written as a backslash and n, because a raw one would end the entry's line
    // early.
    EXPECT_EQ(core::EscapeEntryValue("a\\b\nc"), "a\\\\b\\nc");
}

// Reads the text with GLib's own key file parser, so the escaping is measured against another
// implementation. The name holds a backslash, a line feed and a tab, which must all come back as
// they were.
TEST(DesktopEntryText, ReadsBackAsWritten) {
    const core::DesktopEntry entry{"a\\b\nc\td", "/opt/O %f", "/opt/O/O.png", {"text/html", "text/x-server-parsed-html"}};
    const std::string text = core::DesktopEntryText(entry);
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr)) << text;
    // GLib hands over an allocated string, copied before it is freed. A missing key gives a null
    // pointer, which must not reach std::string, so it becomes "(none)" and fails the comparison.
    auto read = [file](const char* key) {
        gchar* value = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
        std::string out = value ? value : "(none)";
        g_free(value);
        return out;
    };
    EXPECT_EQ(read("Name"), entry.name);
    EXPECT_EQ(read("Exec"), entry.exec);
    EXPECT_EQ(read("Icon"), entry.icon);
    gsize count = 0;
    gchar** types = g_key_file_get_string_list(file, "Desktop Entry", "MimeType", &count, nullptr);
    // Stops the test on a wrong count, before types[1] is read.
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(types[1], "text/x-server-parsed-html");
    g_strfreev(types);
    // An empty icon and an empty type list leave out their lines entirely instead of writing keys
    // without values.
    EXPECT_EQ(core::DesktopEntryText({"n", "e", "", {}}), "[Desktop Entry]\nType=Application\nVersion=1.4\nName=n\nExec=e\n"
                                                  "Terminal=false\nNoDisplay=true\n");
    g_key_file_free(file);
}

// The edit puts the id first in the type's default list and leaves the remaining text byte for
// byte, because the file is shared with other programs.
TEST(MimeApps, OurDefaultIsSetAndEveryOtherByteKept) {
    const std::string id = "orvalis-X.desktop";
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // A rewritten line keeps its own line end, as in the CR LF fallback case, whereas an appended
    // group uses LF. An id that is already first leaves even a missing final semicolon alone. An
    // id further back is moved, not repeated, and the blanks around the equals sign go when its
    // line is rewritten.
    const Case cases[] = {
        {"empty file", "", "[Default Applications]\ntext/html=orvalis-X.desktop;\n"},
        {"no default group; last line without a line end",
         "[Added Associations]\r\nimage/png=eog.desktop;",
         "[Added Associations]\r\nimage/png=eog.desktop;\n\n[Default Applications]\ntext/html=orvalis-X.desktop;\n"},
        {"type missing from the group: added after its last line, blank separator kept",
         "# mine\n[Default Applications]\nimage/png=eog.desktop\n\n[Added Associations]\ntext/html=firefox.desktop;\n",
         "# mine\n[Default Applications]\nimage/png=eog.desktop\ntext/html=orvalis-X.desktop;\n\n"
         "[Added Associations]\ntext/html=firefox.desktop;\n"},
        {"another program's default stays as the fallback",
         "[Default Applications]\r\ntext/html=firefox.desktop;chromium.desktop\r\nimage/png=eog.desktop\r\n",
         "[Default Applications]\r\ntext/html=orvalis-X.desktop;firefox.desktop;chromium.desktop;\r\n"
         "image/png=eog.desktop\r\n"},
        {"already first: unchanged", "[Default Applications]\ntext/html=orvalis-X.desktop\n",
         "[Default Applications]\ntext/html=orvalis-X.desktop\n"},
        {"second in the list: moved to the front",
         "[Default Applications]\ntext/html = firefox.desktop;orvalis-X.desktop;\n",
         "[Default Applications]\ntext/html=orvalis-X.desktop;firefox.desktop;\n"},
    };
    for (const auto& c : cases) {
        std::string after = core::WithDefaultApplication(c.before, "text/html", id);
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(core::DefaultApplication(after, "text/html"), id) << c.what;
        // A second run must change nothing, or each registration would make the file grow.
        EXPECT_EQ(core::WithDefaultApplication(after, "text/html", id), after) << c.what << " (twice)";
    }
    // An added association only says that a program can open the type, so it does not count as the
    // default.
    EXPECT_EQ(core::DefaultApplication("[Added Associations]\ntext/html=a.desktop\n", "text/html"), "");
}

}  // namespace
}  // namespace orvalis::testing
