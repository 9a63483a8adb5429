// The download hand-off in the real main window with the real WebKitGTK control: links clicked
// on pages served on 127.0.0.1, the manager shown not modal, the openers meeting an open
// window, and the main window returning to its page after a link went to a download.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechooserdialog.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "windows/download_manager/download_manager_window.h"
#include "windows/favorites/favorites_window.h"
#include "web/webkit_browser.h"
#include "windows/main_window/hand_off.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/modal_driver.h"
#include "support/page_script.h"
#include "support/pointer_click.h"
#include "support/scripted_peer.h"
#include "support/screenshot.h"
#include "support/page_script.h"
#include "support/http_server_fixture.h"
#include "support/temp_folder.h"
#include "support/wait_drawn.h"
#include "tests/windows/download_manager/download_folder_env.h"

ORVALIS_GTK_TEST_ENVIRONMENT();
ORVALIS_TEST_DOWNLOAD_FOLDER();

namespace orvalis::testing {
namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);

constexpr int kBand = 60;

// Text typed with real key presses (xdotool, through the display server) into the window
// that has the keyboard focus.
bool Xdotool(const char* command, const std::string& argument) {
    const gchar* argv[] = {"xdotool", command, "--delay", "20", argument.c_str(), nullptr};
    gint status = -1;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      nullptr, &status, nullptr))
        return false;
    return g_spawn_check_wait_status(status, nullptr);
}

// `clicks` turns of the mouse wheel downwards at (x, y) of `widget`, through XTest.
bool WheelDown(Gtk::Widget& widget, int x, int y, int clicks) {
    if (!MovePointerTo(widget, x, y)) return false;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
    }
    XFlush(display);
    return true;
}

// One link per band of kBand pixels of the page, from the top.
std::string LinkPage(const std::vector<std::string>& hrefs) {
    std::string page = "<html><body style=\"margin:0\">";
    for (const auto& href : hrefs)
        page += "<a href=\"" + href + "\" style=\"display:block;height:" + std::to_string(kBand) +
                "px;background:#eee\">" + href + "</a>";
    return page + "</body></html>";
}

// The links of the extension table, and whether each goes to the download manager: the file
// name in the path counts, in any case; the query, the fragment and the host never do.
struct LinkCase {
    const char* href;
    bool handedOff;
};
constexpr LinkCase kLinkCases[] = {
    {"/table/setup.exe", true},
    {"/table/setup.EXE", true},
    {"/table/PACK.ZIP", true},
    {"/table/other.zip?from=list.html", true},
    {"/table/links.html?search=holiday.movies", false},
    {"/table/notes.html#part.txt", false},
    {"/table/get", false},
};

class HandOff : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("Sun.gif", kGif);
        folder_.Write("Static.gif", kGif);
        folder_.Write("readme.txt", "plain text\n");
        folder_.Write("start.html", LinkPage({"file://" + folder_.File("readme.txt")}));
        folder_.Write("Moja.ini", "http://127.0.0.1/\r\nTrue\r\n 1 \r\n");
        folder_.Write("Extenzije.ini", "exe,zip,txt\r\nmov,com\r\n");
        exeBytes_ = std::string(200000, 'x') + "end";
        // The page's links, and the files behind them; the server knows them by their paths
        // alone, as the browser and the download engine both ask for them.
        server_.Serve("/page.html", HttpResource::Page(LinkPage({"/files/setup.exe", "/files/other.zip",
                                                                 "/files/data.bin"})));
        for (const std::string& path : {std::string("/files/setup.exe"), std::string("/files/other.zip"),
                                        std::string("/files/data.bin")})
            server_.Serve(path, HttpResource::Of("application/octet-stream", exeBytes_));
        std::vector<std::string> table;
        for (const LinkCase& c : kLinkCases) {
            table.push_back(c.href);
            const std::string path = std::string(c.href).substr(0, std::string(c.href).find('#'));
            server_.Serve(path, c.handedOff ? HttpResource::Of("application/octet-stream", "file")
                                            : HttpResource::Page("<html><body>a page</body></html>"));
        }
        server_.Serve("/table.html", HttpResource::Page(LinkPage(table)));
        window_ = std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder_.Path(), ""},
                                                    std::make_unique<web::WebKitBrowser>(folder_.Path()));
        window_->show();
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == "file://" + folder_.File("start.html"); }));
        ASSERT_TRUE(window_->downloadSwitch_.get_active());
    }
    void TearDown() override {
        window_.reset();
        DrainMainLoop();
        Downloads().Empty();
    }
    bool Idle() {
        return window_->statusBar_.PanelText(1) == "Ready" && !window_->progressBar_.get_visible();
    }
    void OpenAndWait(const std::string& address) {
        window_->SetAddressText(address);
        window_->Open();
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->Browser().LocationURL() == address; })) << address;
        // The page is drawn before it is clicked.
        ASSERT_TRUE(WaitForPageFrame(View())) << address;
    }
    WebKitWebView* View() { return static_cast<web::WebKitBrowser&>(window_->Browser()).View(); }
    // Clicks the n-th link band of the page on show.
    void ClickLink(int n) { ASSERT_TRUE(ClickAt(window_->Browser().Widget(), 40, kBand / 2 + kBand * n)); }
    // The main window comes back to the front, over the manager.
    void BringMainWindowForward() {
        window_->present();
        ASSERT_TRUE(RunUntil([&] { return window_->is_active(); }));
    }
    // The main window shows the page the browser holds, with nothing loading.
    bool ShowsPage(const std::string& url) {
        return window_->AddressText() == url && window_->Browser().LocationURL() == url &&
               window_->statusBar_.PanelText(1) == "Ready";
    }
    // The name the Favorites window proposes for the page on show (it is opened and closed).
    // The name the Favorites window proposes: the button opens it once the click has been
    // handled, and its modal loop runs until it is closed here.
    std::string FavoritesName() {
        std::string name = "(not opened)";
        bool closed = false;
        sigc::connection watch = Glib::signal_timeout().connect([&] {
            for (Gtk::Window* w : Gtk::Window::list_toplevels())
                if (auto* f = dynamic_cast<favorites::FavoritesWindow*>(w); f && f->get_visible()) {
                    name = f->nameEntry_.get_text();
                    f->close();
                    closed = true;
                    return false;
                }
            return true;
        }, 100);
        window_->favoritesButton_.clicked();
        RunUntil([&] { return closed; }, 20000);
        watch.disconnect();
        return name;
    }
    download_manager::DownloadManagerWindow* Manager() { return window_->OpenDownloadManager(); }
    bool Requested(const std::string& path) {
        auto r = server_.Requests();
        return std::find(r.begin(), r.end(), path) != r.end();
    }

    TempFolder folder_;
    LoopbackHttpServer server_;
    std::string exeBytes_;
    std::unique_ptr<main_window::MainWindow> window_;
};

TEST_F(HandOff, AListedLinkStopsTheLoadAndTheManagerDownloadsIt) {
    OpenAndWait(server_.Url("/page.html"));
    ClickLink(0);
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    download_manager::DownloadManagerWindow& m = *Manager();
    EXPECT_FALSE(m.ShownModal());
    EXPECT_FALSE(m.get_modal());
    EXPECT_TRUE(m.get_visible());
    EXPECT_EQ(m.urlEntry_.get_text(), server_.Url("/files/setup.exe"));
    EXPECT_EQ(m.fileNameEntry_.get_text(), Downloads().File("setup.exe"));
    // The browser stayed on its page, and the main window shows it; the file was never asked for.
    EXPECT_TRUE(RunUntil([&] { return ShowsPage(server_.Url("/page.html")); }));
    EXPECT_FALSE(Requested("/files/setup.exe"));
    ASSERT_TRUE(ClickAt(m.downloadButton_, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return m.statusLabel_.get_text() == download_manager::kDoneText; }));
    EXPECT_EQ(Downloads().Folder().Read("setup.exe"), exeBytes_);
    EXPECT_EQ(m.progressLabel_.get_text(), "Downloaded 195.31 KB from 195.31 KB");
}

TEST_F(HandOff, TheFileNameInThePathDecidesWhateverItsCase) {
    for (std::size_t i = 0; i < std::size(kLinkCases); ++i) {
        const LinkCase& c = kLinkCases[i];
        const std::string page = server_.Url("/table.html"), target = server_.Url(c.href);
        OpenAndWait(page);
        ClickLink(static_cast<int>(i));
        if (c.handedOff) {
            ASSERT_TRUE(RunUntil([&] { return Manager() && Manager()->get_visible(); })) << c.href;
            EXPECT_EQ(Manager()->urlEntry_.get_text(), target) << c.href;
            EXPECT_TRUE(RunUntil([&] { return ShowsPage(page); })) << c.href;
            Manager()->close();
            ASSERT_TRUE(RunUntil([&] { return Manager() == nullptr; }));
        } else {
            EXPECT_TRUE(RunUntil([&] { return ShowsPage(target); })) << c.href << ": " << window_->AddressText();
            EXPECT_EQ(Manager(), nullptr) << c.href;
        }
    }
    // The browser asked for none of the files handed off.
    for (const LinkCase& c : kLinkCases)
        EXPECT_EQ(Requested(std::string(c.href).substr(0, std::string(c.href).find('#'))), !c.handedOff) << c.href;
}

TEST_F(HandOff, AFileLinkStaysWithTheBrowser) {
    // The start page is a file of the program folder; its link names a listed extension.
    ASSERT_TRUE(WaitForPageFrame(View()));
    ClickLink(0);
    const std::string target = "file://" + folder_.File("readme.txt");
    ASSERT_TRUE(RunUntil([&] { return Idle() && window_->Browser().LocationURL() == target; }));
    EXPECT_EQ(Manager(), nullptr);
}

// After its download has finished, the open manager takes a second link as if it had just
// opened with it, and that download goes to a name of its own.
TEST_F(HandOff, ASecondLinkGoesToTheOpenManagerThatIsNotDownloading) {
    const std::string page = server_.Url("/page.html");
    OpenAndWait(page);
    ClickLink(0);
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    download_manager::DownloadManagerWindow* m = Manager();
    ASSERT_TRUE(RunUntil([&] { return m->is_active(); }));
    ASSERT_TRUE(ClickAt(m->downloadButton_, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return m->statusLabel_.get_text() == download_manager::kDoneText; }));
    ASSERT_NO_FATAL_FAILURE(BringMainWindowForward());
    ClickLink(1);
    ASSERT_TRUE(RunUntil([&] { return m->is_active(); }));
    EXPECT_EQ(Manager(), m);
    EXPECT_EQ(m->urlEntry_.get_text(), server_.Url("/files/other.zip"));
    EXPECT_EQ(m->fileNameEntry_.get_text(), Downloads().File("other.zip"));
    EXPECT_EQ(m->statusLabel_.get_text(), download_manager::kWaitingText);
    EXPECT_EQ(m->progressLabel_.get_text(), download_manager::kInitialProgressText);
    EXPECT_EQ(m->speedLabel_.get_text(), "0");
    EXPECT_TRUE(RunUntil([&] { return ShowsPage(page); }))
        << window_->AddressText() << " / " << window_->statusBar_.PanelText(1);
    Screenshot("hand-off-second-link-taken");
    ASSERT_TRUE(ClickAt(m->downloadButton_, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return m->statusLabel_.get_text() == download_manager::kDoneText; }));
    EXPECT_EQ(Downloads().Folder().Read("other.zip"), exeBytes_);
    EXPECT_EQ(Downloads().Folder().Read("setup.exe"), exeBytes_);
    // A link to the file it has just written gets a free name: that file is the user's now.
    ASSERT_NO_FATAL_FAILURE(BringMainWindowForward());
    ClickLink(1);
    ASSERT_TRUE(RunUntil([&] { return m->is_active(); }));
    ASSERT_TRUE(ClickAt(m->downloadButton_, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return m->statusLabel_.get_text() == download_manager::kDoneText; }));
    EXPECT_EQ(m->fileNameEntry_.get_text(), Downloads().File("other (1).zip"));
}

// A server that sends the first kilobyte of a megabyte and then waits: a download that runs
// for as long as the test does. Its address is typed into the manager: for a link to it the web
// engine opens a connection ahead of time (and sends nothing on it), which this
// one-connection-at-a-time server would wait on first.
ScriptedPeer StallingServer() {
    return ScriptedPeer({{ScriptedPeer::ReadRequest(),
                          ScriptedPeer::Send("HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000, 'x')),
                          ScriptedPeer::WaitForClose()}});
}

// Links clicked while the manager downloads each join its list as a download of their own:
// two start beside the running one, the third waits for a free place, and all three arrive
// whole while the first download goes on.
TEST_F(HandOff, LinksClickedDuringADownloadJoinTheListAndAllArriveWhole) {
    ScriptedPeer stalling = StallingServer();
    const std::vector<std::string> names = {"one.zip", "two.exe", "three.mov"};
    std::vector<std::string> bytes, hrefs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        bytes.push_back(TestBytes(400000 + i * 1000, 70 + static_cast<uint32_t>(i)));
        hrefs.push_back("/three/" + names[i]);
        server_.Serve(hrefs.back(), HttpResource::Of("application/octet-stream", bytes.back()));
    }
    server_.Serve("/three.html", HttpResource::Page(LinkPage(hrefs)));
    const std::string page = server_.Url("/three.html");
    OpenAndWait(page);
    ClickLink(0);
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    download_manager::DownloadManagerWindow* m = Manager();
    ASSERT_TRUE(RunUntil([&] { return m->is_active(); }));
    m->urlEntry_.set_text(stalling.Url("/files/big.zip"));
    ASSERT_TRUE(ClickAt(m->downloadButton_, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return m->receivedKilobytes > 0; }));
    for (int link = 0; link < 3; ++link) {
        ASSERT_NO_FATAL_FAILURE(BringMainWindowForward());
        ClickLink(link);
        ASSERT_TRUE(RunUntil([&] { return m->Rows().size() == static_cast<std::size_t>(link) + 2; })) << link;
        EXPECT_TRUE(RunUntil([&] { return ShowsPage(page); })) << window_->statusBar_.PanelText(1);
    }
    EXPECT_EQ(Manager(), m);
    // At most three at once: the third link waited for one of the others to end.
    EXPECT_LE(m->Queue().Running(), download_manager::kSimultaneousDownloads);
    ASSERT_TRUE(RunUntil([&] {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!Downloads().Folder().Exists(names[i])) return false;
        return true;
    }, 60000));
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(Downloads().Folder().Read(names[i]) == bytes[i]) << names[i];
    for (download_manager::DownloadRow* row : m->Rows())
        if (&row->Job() != &m->ViewJob()) EXPECT_EQ(row->stateLabel_.get_text(), download_manager::kDoneText);
    // The first download goes on, in the window's own part.
    EXPECT_EQ(m->statusLabel_.get_text(), download_manager::kConnectedText);
    EXPECT_EQ(m->urlEntry_.get_text(), stalling.Url("/files/big.zip"));
    EXPECT_EQ(stalling.Connections(), 1);
    Screenshot("hand-off-three-links-joined");
}

// The toolbar's Download opens the manager beside the main window, without a modal loop: while
// it downloads, the page scrolls under the wheel and a link opens in it.
TEST_F(HandOff, WhileTheToolbarsManagerDownloadsThePageScrollsAndALinkOpens) {
    ScriptedPeer stalling = StallingServer();
    std::vector<std::string> hrefs = {"/plain.html"};
    for (int i = 0; i < 40; ++i) hrefs.push_back("/plain.html#" + std::to_string(i));
    server_.Serve("/plain.html", HttpResource::Page("<html><body>a plain page</body></html>"));
    server_.Serve("/tall.html", HttpResource::Page(LinkPage(hrefs)));
    const std::string page = server_.Url("/tall.html");
    OpenAndWait(page);
    ASSERT_TRUE(ClickAt(window_->downloadManagerButton_, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return Manager() && Manager()->get_mapped(); }));
    download_manager::DownloadManagerWindow* m = Manager();
    EXPECT_FALSE(m->get_modal());
    EXPECT_FALSE(m->ShownModal());
    EXPECT_EQ(gtk_grab_get_current(), nullptr);
    EXPECT_EQ(m->urlEntry_.get_text(), page);
    ASSERT_TRUE(RunUntil([&] { return m->is_active(); }));
    // The address typed with real keys, Download clicked with the real pointer.
    ASSERT_TRUE(ClickAt(m->urlEntry_, 20, 8));
    ASSERT_TRUE(RunUntil([&] { return m->urlEntry_.has_focus(); }));
    ASSERT_TRUE(Xdotool("key", "ctrl+a"));
    ASSERT_TRUE(Xdotool("type", stalling.Url("/files/big.zip")));
    ASSERT_TRUE(RunUntil([&] { return m->urlEntry_.get_text() == stalling.Url("/files/big.zip"); }))
        << m->urlEntry_.get_text();
    ASSERT_TRUE(ClickAt(m->downloadButton_, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return m->receivedKilobytes > 0; }));
    ASSERT_NO_FATAL_FAILURE(BringMainWindowForward());
    auto* view = dynamic_cast<web::WebKitBrowser&>(window_->Browser()).View();
    ASSERT_EQ(Evaluate(view, "String(window.scrollY)"), "0");
    ASSERT_TRUE(WheelDown(window_->Browser().Widget(), 200, 200, 5));
    EXPECT_TRUE(RunUntil([&] { return Evaluate(view, "String(window.scrollY)") != "0"; }));
    // The first link band scrolled away: the page's top is clicked back into view first.
    ASSERT_EQ(Evaluate(view, "window.scrollTo(0, 0); 'top'"), "top");
    RunUntil([] { return false; }, 200);
    ClickLink(0);
    EXPECT_TRUE(RunUntil([&] { return ShowsPage(server_.Url("/plain.html")); })) << window_->AddressText();
    // The manager downloaded all the while.
    EXPECT_EQ(Manager(), m);
    EXPECT_EQ(m->statusLabel_.get_text(), download_manager::kConnectedText);
    EXPECT_EQ(stalling.Connections(), 1);
    Screenshot("toolbar-manager-beside-browsing");
}

TEST_F(HandOff, TheToolbarButtonBringsAHandedOffWindowForwardWithoutAModalLoop) {
    window_->SetAddressText(server_.Url("/files/other.zip"));
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    download_manager::DownloadManagerWindow* handedOff = Manager();
    bool modalLoop = false;
    // Were the button to start a modal loop, this would end it.
    sigc::connection guard = Glib::signal_timeout().connect([&] {
        if (Manager() && Manager()->InModalLoop()) {
            modalLoop = true;
            Manager()->close();
        }
        return true;
    }, 100);
    window_->downloadManagerButton_.clicked();  // acts once the click has been handled
    // The button's work runs from an idle callback; one queued after it runs once that work is
    // done (or inside its modal loop, were it to start one, which the guard then ends).
    bool after = false;
    Glib::signal_idle().connect_once([&] { after = true; });
    ASSERT_TRUE(RunUntil([&] { return after; }, 10000));
    guard.disconnect();
    EXPECT_FALSE(modalLoop);
    EXPECT_EQ(Manager(), handedOff);
    EXPECT_FALSE(handedOff->get_modal());
    EXPECT_EQ(handedOff->urlEntry_.get_text(), server_.Url("/files/other.zip"));
}

TEST_F(HandOff, AHandOffUnderAModalWindowShowsTheManagerUsableOnTop) {
    // Another companion window, modal over the main window, as the toolbar shows them.
    Gtk::Dialog modal("Modal companion", *window_, true);
    modal.set_default_size(600, 400);
    std::vector<std::string> seen;
    // Runs inside the modal window's loop.
    Glib::signal_idle().connect_once([&] {
        // The page navigates by itself while the modal window is up.
        window_->Browser().Navigate2(server_.Url("/files/setup.exe"));
        if (!RunUntil([&] { return Manager() && Manager()->get_mapped(); })) {
            modal.response(Gtk::RESPONSE_CLOSE);
            return;
        }
        download_manager::DownloadManagerWindow* m = Manager();
        seen.push_back(m->get_modal() ? "modal" : "not modal");
        seen.push_back(gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(m->gobj()))) ? "blocked" : "usable");
        // A real click on its Cancel button, once the window is drawn on the display, reaches it.
        if (!WaitUntilDrawn(*m)) seen.push_back("never drawn");
        ClickAt(m->cancelButton_, 10, 10);
        seen.push_back(RunUntil([&] { return Manager() == nullptr; }, 5000) ? "closed by its button" : "click lost");
        modal.response(Gtk::RESPONSE_CLOSE);
    });
    modal.run();
    EXPECT_EQ(seen, (std::vector<std::string>{"not modal", "usable", "closed by its button"}));
}

// Typed into the address box and opened: the manager takes the file, and the main window goes
// back to the page it still shows, so Favorites names that page.
TEST_F(HandOff, AfterAHandOffTheWindowShowsThePageStillShown) {
    const std::string page = server_.Url("/page.html");
    OpenAndWait(page);
    window_->SetAddressText(server_.Url("/files/setup.exe"));
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    EXPECT_EQ(Manager()->urlEntry_.get_text(), server_.Url("/files/setup.exe"));
    EXPECT_TRUE(RunUntil([&] { return ShowsPage(page); }))
        << window_->AddressText() << " / " << window_->statusBar_.PanelText(1);
    Manager()->close();
    ASSERT_TRUE(RunUntil([&] { return Manager() == nullptr; }));
    EXPECT_EQ(FavoritesName(), page);
}

// A link the engine downloads itself (its type is not listed): whether its Save dialog is
// cancelled or answered, the main window goes back to the page it still shows.
TEST_F(HandOff, AfterTheEnginesSaveDialogTheWindowShowsThePageStillShown) {
    const std::string page = server_.Url("/page.html");
    for (bool cancel : {true, false}) {
        OpenAndWait(page);
        // The dialog runs its own loop; it is answered from inside it.
        ModalDriver driver;
        driver.WhenTrue([] { return ReadyFileChooser() != nullptr; },
                        [cancel] { ReadyFileChooser()->response(cancel ? Gtk::RESPONSE_CANCEL : Gtk::RESPONSE_ACCEPT); });
        ClickLink(2);
        ASSERT_TRUE(driver.Finish()) << cancel;
        EXPECT_TRUE(RunUntil([&] { return ShowsPage(page); }))
            << cancel << ": " << window_->AddressText() << " / " << window_->statusBar_.PanelText(1);
        EXPECT_EQ(Manager(), nullptr);
        if (!cancel) {
            EXPECT_TRUE(RunUntil([&] { return Downloads().Folder().Read("data.bin") == exeBytes_; }));
        }
    }
    EXPECT_EQ(FavoritesName(), page);
}

}  // namespace
}  // namespace orvalis::testing
