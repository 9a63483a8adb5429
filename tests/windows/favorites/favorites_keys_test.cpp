// The favorites window from the keyboard, with real keys and pointer (xdotool through the X test
// extension): opened from the main window's toolbar, a saved page opened by Enter or Space on its
// entry as a double-click opens it, an empty name never saved, and a long name shown cut with
// "...".
#include <gtest/gtest.h>
#include <gtkmm/cellrenderertext.h>

#include <algorithm>
#include <filesystem>

#include "windows/favorites/favorites_window.h"
#include "windows/main_window/desktop.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/main_loop_wait.h"
#include "support/modal_driver.h"
#include "support/screenshot.h"
#include "support/stand_in_browser.h"
#include "support/temp_folder.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using favorites::FavoritesWindow;

const std::string kLongName = "A page saved under a name far longer than the list is wide, as people type them " +
                              std::string(60, 'x') + " end";

class FavoritesFromTheKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        folder.Write("Moja.ini", "http://my.example/\r\nTrue\r\n 0 \r\n");
        folder.Write("Extenzije.ini", "zip\r\n");
        folder.Write("Favorite.ini", "First\r\nhttp://first.example/\r\nSecond\r\nhttp://second.example/\r\n" +
                                         kLongName + "\r\nhttp://long.example/\r\n");
        auto stand = std::make_unique<StandInBrowser>();
        browser = stand.get();
        window = std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder.Path(), "http://page.example/"},
                                                    std::move(stand));
        window->show();
        ASSERT_TRUE(RunUntil([&] { return window->get_mapped(); }, 5000));
        window->SetAddressText("http://page.example/");  // the page shown
        Xdo({"mousemove", "--sync", "0", "0"});
    }
    void TearDown() override {
        window.reset();
        DrainMainLoop();
    }
    // The toolbar button pressed with the pointer; `user` plays the user once the window is up.
    // Returns when the window has closed.
    bool WithFavorites(const std::function<void(FavoritesWindow&)>& user) {
        ModalDriver driver;
        driver.When<FavoritesWindow>([&](FavoritesWindow& w) {
            RunUntil([&] { return w.get_mapped() && w.pageList_.View().get_realized(); }, 5000);
            // The pointer over the window gives it the keyboard (no window manager needed).
            Click(w.nameEntry_, 5, 5);
            user(w);
        });
        Click(window->favoritesButton_, 10, 10);
        bool done = driver.Finish(20000) && RunUntil([] { return ShownWindow<FavoritesWindow>() == nullptr; }, 10000);
        if (FavoritesWindow* left = ShownWindow<FavoritesWindow>()) left->close();
        return done;
    }
    long Navigations(const std::string& url) {
        return std::count(browser->calls.begin(), browser->calls.end(), "Navigate2 " + url);
    }

    TempFolder folder;
    StandInBrowser* browser = nullptr;
    std::unique_ptr<main_window::MainWindow> window;
};

TEST_F(FavoritesFromTheKeyboard, EnterOnTheSelectedEntryOpensItAsADoubleClickDoes) {
    int rowsAtEnter = -1;
    ASSERT_TRUE(WithFavorites([&](FavoritesWindow& w) {
        // Tab from the name box to the list, down to the second entry, Enter.
        Xdo({"key", "Tab"});
        RunUntil([&] { return w.pageList_.View().has_focus(); }, 3000);
        Xdo({"key", "Down"});
        if (w.pageList_.ListIndex() != 1) Xdo({"key", "Down"});  // the first Down may only place the cursor
        rowsAtEnter = w.pageList_.ListCount();
        Xdo({"key", "Return"});
    }));
    EXPECT_EQ(rowsAtEnter, 3);
    EXPECT_EQ(Navigations("http://second.example/"), 1);
    EXPECT_EQ(window->AddressText(), "http://second.example/");
    // Nothing was saved: the file holds the three favorites it held.
    EXPECT_EQ(folder.Read("Favorite.ini"), "First\r\nhttp://first.example/\r\nSecond\r\nhttp://second.example/\r\n" +
                                               kLongName + "\r\nhttp://long.example/\r\n");
}

TEST_F(FavoritesFromTheKeyboard, SpaceOnAnEntryTheKeyboardSelectedOpensIt) {
    ASSERT_TRUE(WithFavorites([&](FavoritesWindow& w) {
        Xdo({"key", "Tab"});
        RunUntil([&] { return w.pageList_.View().has_focus(); }, 3000);
        // Home puts the keyboard on the first entry.
        Xdo({"key", "Home"});
        Xdo({"key", "space"});
    }));
    EXPECT_EQ(Navigations("http://first.example/"), 1);
    EXPECT_EQ(window->AddressText(), "http://first.example/");
}

TEST_F(FavoritesFromTheKeyboard, AnEmptyNameIsNotSavedAndANamedOneIs) {
    std::vector<int> counts;
    ASSERT_TRUE(WithFavorites([&](FavoritesWindow& w) {
        // Enter presses Save, which shows itself pressed for a moment before it acts.
        auto enter = [&] {
            Xdo({"key", "Return"});
            RunUntil([&] { return !(w.saveButton_.get_state_flags() & Gtk::STATE_FLAG_ACTIVE); }, 3000);
            DrainMainLoop();
        };
        // The suggested name (the address) taken away: Enter saves nothing.
        Xdo({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        enter();
        counts.push_back(w.pageList_.ListCount());
        Xdo({"type", "--delay", "5", "   "});  // blanks only: no name either
        enter();
        counts.push_back(w.pageList_.ListCount());
        counts.push_back(w.get_focus() == &w.nameEntry_ ? 1 : 0);  // where a name is typed
        Xdo({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        Xdo({"type", "--delay", "5", "Mine"});
        enter();
        RunUntil([&] { return w.pageList_.ListCount() == 4; }, 3000);
        counts.push_back(w.pageList_.ListCount());
        Xdo({"key", "Escape"});
    }));
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 1, 4}));
    EXPECT_EQ(folder.Read("Favorite.ini"), "First\r\nhttp://first.example/\r\nSecond\r\nhttp://second.example/\r\n" +
                                               kLongName + "\r\nhttp://long.example/\r\nMine\r\nhttp://page.example/\r\n");
}

TEST_F(FavoritesFromTheKeyboard, ALongNameEndsWithDotsInsideTheList) {
    bool ellipsized = false, widerThanTheList = false;
    ASSERT_TRUE(WithFavorites([&](FavoritesWindow& w) {
        Gtk::TreeView& view = w.pageList_.View();
        Gtk::TreeViewColumn* column = view.get_column(0);
        auto* cell = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell());
        ellipsized = cell && cell->property_ellipsize() == Pango::ELLIPSIZE_END;
        // The name drawn in the list's font is wider than the list.
        auto layout = view.create_pango_layout(kLongName);
        int textWidth = 0, textHeight = 0;
        layout->get_pixel_size(textWidth, textHeight);
        widerThanTheList = textWidth > view.get_allocated_width();
        Screenshot("favorites_long_name");
        Xdo({"key", "Escape"});
    }));
    EXPECT_TRUE(ellipsized);
    EXPECT_TRUE(widerThanTheList);
}

}  // namespace
}  // namespace orvalis::testing
