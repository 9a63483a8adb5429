// The favorites window on its own, over a stand-in main window and a real program folder,
// driven through its controls with real key and mouse events.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "windows/favorites/favorites_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/modal_driver.h"
#include "support/screenshot.h"
#include "support/stand_in_host.h"
#include "support/temp_folder.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using favorites::FavoritesWindow;
using Lines = std::vector<std::string>;

Lines Names(FavoritesWindow& w) {
    Lines names;
    for (int i = 0; i < w.pageList_.ListCount(); ++i) names.push_back(w.pageList_.List(i));
    return names;
}

// Shows the window (not modal: the test goes on) and waits until it is on the screen.
void Show(FavoritesWindow& w) { ShowActive(w); }

// A double-click on entry `k` of the list, where a person would put the pointer.
void DoubleClickEntry(FavoritesWindow& w, int k) {
    Gtk::TreeView& view = w.pageList_.View();
    Gdk::Rectangle cell;
    view.get_cell_area(Gtk::TreePath(std::to_string(k)), *view.get_column(0), cell);
    ClickIn(view.get_bin_window()->gobj(), cell.get_x() + 10, cell.get_y() + cell.get_height() / 2.0, true);
}

class Favorites : public ::testing::Test {
protected:
    Favorites() : host(folder.Path()) { host.address = "http://now.example/page?a=1"; }
    TempFolder folder;
    StandInHost host;
};

struct FileCase {
    const char* label;
    std::string bytes;     // Favorite.ini as found
    Lines names;           // the list as the window shows it
    std::string written;   // the file after closing untouched
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

class FavoritesFile : public Favorites, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FavoritesFile, ReadAtOpeningWrittenBackAtClosing) {
    const FileCase& c = GetParam();
    if (c.label != std::string("missing")) folder.Write("Favorite.ini", c.bytes);
    {
        FavoritesWindow w(host);
        EXPECT_EQ(Names(w), c.names);
        Show(w);
        EXPECT_TRUE(CloseByCloseBox(w));
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), c.written);
    EXPECT_FALSE(folder.Exists("Favorite.ini.new"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FavoritesFile,
    ::testing::Values(
        FileCase{"missing", "", {}, ""},
        FileCase{"empty", "", {}, ""},
        FileCase{"commas_and_quotes",
                 "Mine, \"quoted\", too\r\nhttp://q.example/?x=\"1,2\"\r\nB\r\nhttp://b.example/\r\n",
                 {"Mine, \"quoted\", too", "B"},
                 "Mine, \"quoted\", too\r\nhttp://q.example/?x=\"1,2\"\r\nB\r\nhttp://b.example/\r\n"},
        FileCase{"odd_last_line", "A\r\nhttp://a.example/\r\nOrphan", {"A", "Orphan"},
                 "A\r\nhttp://a.example/\r\nOrphan\r\n"},
        FileCase{"lf_only_and_empty_lines", "A\n\n\nhttp://b/\n", {"A", ""}, "A\r\n\r\n\r\nhttp://b/\r\n"},
        FileCase{"not_utf8", std::string("Caf\xe9\r\nhttp://c/\r\n"), {"Caf\xc3\xa9"}, "Caf\xc3\xa9\r\nhttp://c/\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Favorites, OpensWithTheFocusInTheNameBoxAndKeepsItsKeyboardOrder) {
    FavoritesWindow w(host);
    w.nameEntry_.set_text(host.address);
    Show(w);
    Screenshot("favorites_empty");
    EXPECT_EQ(w.get_focus(), &w.nameEntry_);
    EXPECT_EQ(w.nameEntry_.get_text(), host.address);
    std::vector<Gtk::Widget*> expected = {&w.pageList_.View(), &w.saveButton_, &w.cancelButton_, &w.deleteButton_,
                                          &w.nameEntry_};
    for (Gtk::Widget* next : expected) {
        PressKey(w, GDK_KEY_Tab);
        EXPECT_EQ(w.get_focus(), next) << (w.get_focus() ? w.get_focus()->get_name() : "none");
    }
}

TEST_F(Favorites, ControlsAsDesigned) {
    FavoritesWindow w(host);
    Show(w);
    EXPECT_EQ(w.get_title(), "Favorites");
    EXPECT_FALSE(w.get_resizable());
    EXPECT_EQ(w.saveAsFrame_.get_label(), "Save page as:");
    EXPECT_EQ(w.savedPagesFrame_.get_label(), "Saved pages:");
    struct Button {
        Gtk::Button& b;
        const char* caption;
        const char* tooltip;
    };
    for (const Button& c :
         {Button{w.saveButton_, "Save", "Save page (Save)"}, Button{w.deleteButton_, "Delete", "Delete page (Delete)"},
          Button{w.cancelButton_, "Cancel", "(Cancel)"}}) {
        EXPECT_EQ(c.b.get_label(), c.caption);
        EXPECT_EQ(c.b.get_tooltip_text(), c.tooltip);
        EXPECT_EQ(c.b.get_accessible()->get_name(), c.caption);
    }
    EXPECT_EQ(w.nameEntry_.get_accessible()->get_name(), "Save page as:");
    EXPECT_EQ(w.pageList_.View().get_accessible()->get_name(), "Saved pages:");
    // The client area at its design size: 7935 x 4830 twips outside, less frame and caption.
    int width = 0, height = 0;
    w.get_size(width, height);
    EXPECT_EQ(width, 523);
    EXPECT_EQ(height, 295);
}

TEST_F(Favorites, EnterSavesTheSuggestedNameASavedNameTakesTheNewPageAndEscKeepsWhatWasSaved) {
    folder.Write("Favorite.ini", "Old\r\nhttp://old.example/\r\n");
    {
        FavoritesWindow w(host);
        w.nameEntry_.set_text(host.address);
        Show(w);
        // Enter presses the default button (which shows itself pressed for a moment first):
        // the address is saved as its own name.
        PressKey(w, GDK_KEY_Return);
        ASSERT_TRUE(RunUntil([&] { return w.pageList_.ListCount() == 2; }, 5000));
        w.nameEntry_.set_text("");
        TypeText(w, "Mine, \"2\"");
        PressKey(w, GDK_KEY_Return);
        ASSERT_TRUE(RunUntil([&] { return w.pageList_.ListCount() == 3; }, 5000));
        // The same name again, on another page: the list shows names only, so the name now
        // stands for the later page, once.
        host.address = "http://later.example/";
        PressKey(w, GDK_KEY_Return);
        ASSERT_TRUE(RunUntil([&] { return w.fileLines_.back() == "http://later.example/"; }, 5000));
        EXPECT_EQ(Names(w), (Lines{"Old", "http://now.example/page?a=1", "Mine, \"2\""}));
        EXPECT_EQ(w.pageList_.ListIndex(), 2);  // the entry that took the page
        EXPECT_TRUE(w.get_visible());  // Save keeps the window open
        Screenshot("favorites_saved");
        PressKey(w, GDK_KEY_Escape);
        EXPECT_FALSE(w.get_visible());
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), "Old\r\nhttp://old.example/\r\nhttp://now.example/page?a=1\r\n"
                                           "http://now.example/page?a=1\r\nMine, \"2\"\r\nhttp://later.example/\r\n");
}

TEST_F(Favorites, CancelUndoesWhatCameAfterTheLastSaveTheCloseBoxKeepsEverything) {
    // An old file may hold a name twice: each copy is its own entry.
    const std::string before = "A\r\nhttp://a/\r\nB\r\nhttp://b/\r\nB\r\nhttp://b2/";
    folder.Write("Favorite.ini", before);
    {
        FavoritesWindow w(host);
        Show(w);
        Click(w.deleteButton_);  // nothing selected: nothing happens
        EXPECT_EQ(w.fileLines_.size(), 6u);
        w.pageList_.SetListIndex(2);
        Click(w.deleteButton_);
        EXPECT_EQ(Names(w), (Lines{"A", "B"}));
        EXPECT_EQ(w.pageList_.ListIndex(), -1);
        Click(w.deleteButton_);  // a second press finds nothing selected
        EXPECT_EQ(Names(w), (Lines{"A", "B"}));
        w.pageList_.SetListIndex(0);
        Click(w.deleteButton_);
        Click(w.cancelButton_);
        EXPECT_FALSE(w.get_visible());
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), before);  // untouched, byte for byte
    {
        FavoritesWindow w(host);
        Show(w);
        w.pageList_.SetListIndex(0);
        Click(w.deleteButton_);
        w.nameEntry_.set_text("C");
        Click(w.saveButton_);  // Save keeps the list as it stands, the deletion with it
        w.pageList_.SetListIndex(0);
        Click(w.deleteButton_);  // not kept: Cancel follows
        PressKey(w, GDK_KEY_Escape);
        EXPECT_FALSE(w.get_visible());
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), "B\r\nhttp://b/\r\nB\r\nhttp://b2/\r\nC\r\nhttp://now.example/page?a=1\r\n");
    {
        FavoritesWindow w(host);
        Show(w);
        w.pageList_.SetListIndex(1);
        Click(w.deleteButton_);
        EXPECT_TRUE(CloseByCloseBox(w));  // the close box keeps the deletion
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), "B\r\nhttp://b/\r\nC\r\nhttp://now.example/page?a=1\r\n");
}

TEST_F(Favorites, ANameWithoutAddressOpensNothingDeletesAloneAndGetsAnEmptyAddressBeforeASave) {
    folder.Write("Favorite.ini", "A\r\nhttp://a/\r\nOrphan\r\n");
    {
        FavoritesWindow w(host);
        Show(w);
        DoubleClickEntry(w, 1);
        DrainMainLoop();
        EXPECT_TRUE(w.get_visible());
        EXPECT_TRUE(host.browser.calls.empty());
        EXPECT_EQ(host.address, "http://now.example/page?a=1");
        w.nameEntry_.set_text("New");
        Click(w.saveButton_);
        EXPECT_EQ(w.fileLines_, (Lines{"A", "http://a/", "Orphan", "", "New", "http://now.example/page?a=1"}));
        EXPECT_TRUE(CloseByCloseBox(w));
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), "A\r\nhttp://a/\r\nOrphan\r\n\r\nNew\r\nhttp://now.example/page?a=1\r\n");
    folder.Write("Favorite.ini", "A\r\nhttp://a/\r\nOrphan\r\n");
    {
        FavoritesWindow w(host);
        Show(w);
        w.pageList_.SetListIndex(1);
        Click(w.deleteButton_);
        EXPECT_EQ(w.fileLines_, (Lines{"A", "http://a/"}));
        EXPECT_TRUE(CloseByCloseBox(w));
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), "A\r\nhttp://a/\r\n");
}

TEST_F(Favorites, DoubleClickShowsTheAddressClosesWritesAndNavigates) {
    folder.Write("Favorite.ini", "A\r\nhttp://a.example/\r\nB\r\nb.example/x?\"q\"\r\n");
    std::string fileWhenNavigating;
    bool visibleWhenNavigating = true;
    FavoritesWindow w(host);
    host.browser.duringNavigate = [&](const std::string&) {
        fileWhenNavigating = folder.Read("Favorite.ini");
        visibleWhenNavigating = w.get_visible();
    };
    w.nameEntry_.set_text("B2");
    Show(w);
    Click(w.saveButton_);
    ClickAt(w.pageList_.View(), 5, w.pageList_.View().get_allocated_height() - 3.0, true);  // below the entries
    EXPECT_TRUE(w.get_visible());
    DoubleClickEntry(w, 1);
    EXPECT_FALSE(w.get_visible());
    EXPECT_EQ(host.address, "b.example/x?\"q\"");
    EXPECT_EQ(host.browser.calls, (Lines{"Navigate2 b.example/x?\"q\""}));
    EXPECT_FALSE(visibleWhenNavigating);
    EXPECT_EQ(fileWhenNavigating, "A\r\nhttp://a.example/\r\nB\r\nb.example/x?\"q\"\r\nB2\r\nhttp://now.example/page?a=1\r\n");
}

// Makes the program folder refuse new files while alive: a read-only folder, and for a
// superuser (whom permissions do not stop) a file size limit of one byte as well.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& path) : path_(path) {
        ::chmod(path_.c_str(), 0555);
        std::string probe = path_ + "/probe";
        if (FILE* f = std::fopen(probe.c_str(), "w")) {
            std::fclose(f);
            std::remove(probe.c_str());
            ::getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit one = saved_;
            one.rlim_cur = 1;
            ::setrlimit(RLIMIT_FSIZE, &one);
            oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
            limited_ = true;
        }
    }
    ~UnwritableFolder() {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, oldHandler_);
        }
        ::chmod(path_.c_str(), 0755);
    }

private:
    std::string path_;
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool limited_ = false;
};

TEST_F(Favorites, AFailedWriteKeepsTheFavoritesTheUserHad) {
    const std::string before = "A\r\nhttp://a/\r\nB\r\nhttp://b/\r\n";
    folder.Write("Favorite.ini", before);
    {
        FavoritesWindow w(host);
        Show(w);
        w.pageList_.SetListIndex(0);
        Click(w.deleteButton_);
        UnwritableFolder refuse(folder.Path());
        // The deletion cannot be kept: the window closes all the same, and says so.
        std::string warning;
        ModalDriver driver;
        driver.When<Gtk::MessageDialog>([&](Gtk::MessageDialog& box) {
            warning = box.property_text().get_value();
            box.response(Gtk::RESPONSE_OK);
        });
        EXPECT_TRUE(CloseByCloseBox(w));
        EXPECT_TRUE(driver.Finish());
        EXPECT_FALSE(w.get_visible());
        EXPECT_FALSE(warning.empty());
    }
    EXPECT_EQ(folder.Read("Favorite.ini"), before);
    EXPECT_FALSE(folder.Exists("Favorite.ini.new"));
}

TEST_F(Favorites, VoicePollerArmsAtLoadAndActsOnItsWords) {
    host.speechText = "Favorites ";
    {
        FavoritesWindow off(host);
        EXPECT_EQ(host.speechText, "");  // arming empties the waiting text
        EXPECT_FALSE(off.voiceTimer.Enabled());
        EXPECT_EQ(off.voiceTimer.Interval(), 500u);
    }
    host.timSpeech.SetEnabled(true);
    FavoritesWindow w(host);
    EXPECT_TRUE(w.voiceTimer.Enabled());
    w.nameEntry_.set_text("Spoken");
    Show(w);
    host.speechText = "Save ";  // trailing space of the recogniser
    ASSERT_TRUE(RunUntil([&] { return w.pageList_.ListCount() == 1; }, 5000));
    EXPECT_EQ(host.speechText, "");
    host.speechText = "save it";  // not a word: dropped
    ASSERT_TRUE(RunUntil([&] { return host.speechText.empty(); }, 5000));
    EXPECT_EQ(w.pageList_.ListCount(), 1);
    w.pageList_.SetListIndex(0);
    host.speechText = " delete ";
    ASSERT_TRUE(RunUntil([&] { return w.pageList_.ListCount() == 0; }, 5000));
    host.speechText = "Cancel";
    ASSERT_TRUE(RunUntil([&] { return !w.get_visible(); }, 5000));
    EXPECT_FALSE(w.voiceTimer.Enabled());
    // "Cancel" undid the deletion that came after the spoken "Save".
    EXPECT_EQ(folder.Read("Favorite.ini"), "Spoken\r\nhttp://now.example/page?a=1\r\n");
}

}  // namespace
}  // namespace orvalis::testing
