// The favorites window as a person uses it: opened from the main window's toolbar button, with
// the real WebKitGTK control and a page served on 127.0.0.1.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "windows/favorites/favorites_window.h"
#include "web/webkit_browser.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/modal_driver.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

// Runs the favorites window inside a live main window and checks what a visit leaves behind: the
// favorites file, the address, the history and the focus. The fixture fills a program folder,
// builds the main window over it and waits for the start page. Each test registers its modal
// handlers before clicking the toolbar button, since they must be in place to act once the
// favorites window is up, and reads the results after the driver finishes.
ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using favorites::FavoritesWindow;

// The length is passed because the bytes contain zeros: built from the pointer alone, the string
// would end at the first one, after seven characters.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);

class FavoritesFromTheToolbar : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("Sun.gif", kGif);
        folder_.Write("Static.gif", kGif);
        folder_.Write("start.html", "<html><body>start</body></html>");
        folder_.Write("Moja.ini", "http://my.example/\r\nTrue\r\n 0 \r\n");
        folder_.Write("Extenzije.ini", "zip\r\n");
        folder_.Write("CfgIE.ini", "http://earlier.example/\r\n");
        server_.Serve("/saved.html", HttpResource::Page("<html><body><h1>Saved page</h1></body></html>"));
        // The folder is filled before this point because the window and the browser are both given
        // its path here.
        window_ = std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder_.Path(), ""},
                                                    std::make_unique<web::WebKitBrowser>(folder_.Path()));
        window_->show();
        ASSERT_TRUE(RunUntil([&] { return Ready() && window_->AddressText() == StartPage(); }));
    }
    void TearDown() override {
        // The window goes first, so events still queued from its closing are drained while the
        // folder and server exist.
        window_.reset();
        DrainMainLoop();
    }
    bool Ready() { return window_->statusBar_.PanelText(1) == "Ready" && !window_->progressBar_.get_visible(); }
    std::string StartPage() { return "file://" + folder_.File("start.html"); }

    TempFolder folder_;
    LoopbackHttpServer server_;
    std::unique_ptr<main_window::MainWindow> window_;
};

TEST_F(FavoritesFromTheToolbar, SavesTheCurrentPageUnderTheAddressAsItsName) {
    std::string suggested;
    // Starts true so that the test also fails if the handler, which clears it, never runs; a click
    // that reached the about button would set it again.
    bool mainTookInput = true;
    ModalDriver driver;
    driver.When<FavoritesWindow>([&](FavoritesWindow& w) {
        suggested = w.nameEntry_.get_text();
        Screenshot("favorites_over_main_window");
        // The main window takes no input while the favorites window is up.
        mainTookInput = false;
        Click(window_->aboutButton_);
        PressKey(w, GDK_KEY_Return);
    });
    // Escape waits for the saved entry to appear: with no favorites file the list starts at 0, so
    // a count of 1 means the Enter above has taken effect.
    driver.WhenTrue([&] { return ShownWindow<FavoritesWindow>()->pageList_.ListCount() == 1; },
                    [&] { PressKey(*ShownWindow<FavoritesWindow>(), GDK_KEY_Escape); });
    auto about = window_->aboutButton_.signal_clicked().connect([&] { mainTookInput = true; });
    Click(window_->favoritesButton_);
    about.disconnect();
    ASSERT_TRUE(driver.Finish());
    EXPECT_EQ(suggested, StartPage());
    EXPECT_FALSE(mainTookInput);
    // A favorite takes two lines, name then address; the suggested name was kept, so both are the
    // start page.
    EXPECT_EQ(folder_.Read("Favorite.ini"), StartPage() + "\r\n" + StartPage() + "\r\n");
    EXPECT_EQ(window_->get_focus(), &window_->Browser().Widget());
}

TEST_F(FavoritesFromTheToolbar, DoubleClickLoadsTheSavedPageWithoutANewHistoryEntry) {
    const std::string url = server_.Url("/saved.html");
    folder_.Write("Favorite.ini", "Saved page\r\n" + url + "\r\n");
    const auto historyBefore = window_->History().Entries();
    ModalDriver driver;
    driver.When<FavoritesWindow>([&](FavoritesWindow& w) {
        Gtk::TreeView& view = w.pageList_.View();
        Gdk::Rectangle cell;
        view.get_cell_area(Gtk::TreePath("0"), *view.get_column(0), cell);
        // The cell area is in the coordinates of the tree's bin window, so the click is sent
        // there: a cell at y 0 with height 20 is hit at y 10.
        ClickIn(view.get_bin_window()->gobj(), cell.get_x() + 10, cell.get_y() + cell.get_height() / 2.0, true);
    });
    Click(window_->favoritesButton_);
    ASSERT_TRUE(driver.Finish());
    // Ready alone could still describe the start page, so the address must have changed too.
    ASSERT_TRUE(RunUntil([&] { return Ready() && window_->AddressText() == url; }));
    EXPECT_EQ(window_->Browser().LocationURL(), url);
    EXPECT_EQ(window_->History().Entries(), historyBefore);
    EXPECT_EQ(folder_.Read("Favorite.ini"), "Saved page\r\n" + url + "\r\n");
    EXPECT_EQ(window_->get_focus(), &window_->Browser().Widget());
    Screenshot("favorites_page_opened");
}

}  // namespace
}  // namespace orvalis::testing
