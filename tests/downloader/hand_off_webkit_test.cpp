// The download hand-off in the real main window with the real WebKitGTK control: links clicked
// on pages served on 127.0.0.1, the manager shown not modal, and the openers meeting an open
// window.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "downloader/frm_downloader.h"
#include "platform/webkit_browser.h"
#include "shell/internet_e.h"
#include "support/gtk_environment.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/pointer_click.h"
#include "support/temp_folder.h"
#include "tests/downloader/download_folder_env.h"

ORVALIS_GTK_TEST_ENVIRONMENT();
ORVALIS_TEST_DOWNLOAD_FOLDER();

namespace orvalis::testing {
namespace {

const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);

// One link per 100-pixel band of the page, from the top.
std::string LinkPage(const std::vector<std::string>& hrefs) {
    std::string page = "<html><body style=\"margin:0\">";
    for (const auto& href : hrefs)
        page += "<a href=\"" + href + "\" style=\"display:block;height:100px;background:#eee\">" + href + "</a>";
    return page + "</body></html>";
}

class HandOff : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("Sun.gif", kGif);
        folder_.Write("Static.gif", kGif);
        folder_.Write("readme.txt", "plain text\n");
        folder_.Write("start.html", LinkPage({"file://" + folder_.File("readme.txt")}));
        folder_.Write("Moja.ini", "http://127.0.0.1/\r\nTrue\r\n 1 \r\n");
        folder_.Write("Extenzije.ini", "exe,zip,txt\r\n");
        exeBytes_ = std::string(200000, 'x') + "end";
        // The page's links, and the files behind them; the server knows them by their paths
        // alone, as the browser and the download engine both ask for them.
        server_.Serve("/page.html", HttpResource::Page(LinkPage({"/files/setup.exe", "/files/setup.EXE"})));
        for (const std::string& path : {std::string("/files/setup.exe"), std::string("/files/other.zip")})
            server_.Serve(path, HttpResource::Of("application/octet-stream", exeBytes_));
        server_.Serve("/files/setup.EXE", HttpResource::Of("text/plain", "shown by the browser"));
        window_ = std::make_unique<shell::InternetE>(shell::StartupContext{folder_.Path(), ""},
                                                    std::make_unique<platform::WebKitBrowser>(folder_.Path()));
        window_->show();
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == "file://" + folder_.File("start.html"); }));
        ASSERT_TRUE(window_->KoristimDownloader.get_active());
    }
    void TearDown() override {
        window_.reset();
        DrainMainLoop();
        Downloads().Empty();
    }
    bool Idle() {
        return window_->StatusBar.PanelText(1) == "Ready" && !window_->ProgressBar.get_visible();
    }
    void OpenAndWait(const std::string& address) {
        window_->SetAddressText(address);
        window_->Open();
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->Browser().LocationURL() == address; })) << address;
        // Let the page be drawn before it is clicked.
        RunUntil([] { return false; }, 300);
    }
    // Clicks the n-th link band of the page on show.
    void ClickLink(int n) { ASSERT_TRUE(ClickAt(window_->Browser().Widget(), 40, 50 + 100 * n)); }
    downloader::frmDownloader* Manager() { return window_->OpenDownloadManager(); }
    bool Requested(const std::string& path) {
        auto r = server_.Requests();
        return std::find(r.begin(), r.end(), path) != r.end();
    }

    TempFolder folder_;
    LoopbackHttpServer server_;
    std::string exeBytes_;
    std::unique_ptr<shell::InternetE> window_;
};

TEST_F(HandOff, AListedLinkStopsTheLoadAndTheManagerDownloadsIt) {
    OpenAndWait(server_.Url("/page.html"));
    ClickLink(0);
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    downloader::frmDownloader& m = *Manager();
    EXPECT_FALSE(m.ShownModal());
    EXPECT_FALSE(m.get_modal());
    EXPECT_TRUE(m.get_visible());
    EXPECT_EQ(window_->AddressText(), server_.Url("/files/setup.exe"));
    EXPECT_EQ(m.txtURL.get_text(), server_.Url("/files/setup.exe"));
    EXPECT_EQ(m.txtFilename.get_text(), Downloads().File("setup.exe"));
    // The browser stayed on its page and never asked for the file.
    RunUntil([&] { return Idle(); });
    EXPECT_EQ(window_->Browser().LocationURL(), server_.Url("/page.html"));
    EXPECT_FALSE(Requested("/files/setup.exe"));
    ASSERT_TRUE(ClickAt(m.cmdFetch, 10, 10));
    ASSERT_TRUE(RunUntil([&] { return m.lblStatus.get_text() == downloader::kDoneText; }));
    EXPECT_EQ(Downloads().Folder().Read("setup.exe"), exeBytes_);
    EXPECT_EQ(m.lblDownloadStatus.get_text(), "Downloaded 195.31 kb from 195.31.");
}

TEST_F(HandOff, TheSameLinkInTheOtherCaseStaysWithTheBrowser) {
    OpenAndWait(server_.Url("/page.html"));
    ClickLink(1);
    ASSERT_TRUE(RunUntil([&] { return Idle() && window_->Browser().LocationURL() == server_.Url("/files/setup.EXE"); }));
    EXPECT_EQ(Manager(), nullptr);
    EXPECT_TRUE(Requested("/files/setup.EXE"));
}

TEST_F(HandOff, AFileLinkStaysWithTheBrowser) {
    // The start page is a file of the program folder; its link names a listed extension.
    RunUntil([] { return false; }, 300);
    ClickLink(0);
    const std::string target = "file://" + folder_.File("readme.txt");
    ASSERT_TRUE(RunUntil([&] { return Idle() && window_->Browser().LocationURL() == target; }));
    EXPECT_EQ(Manager(), nullptr);
}

TEST_F(HandOff, ASecondHandOffBringsTheOpenWindowForwardWithItsAddress) {
    OpenAndWait(server_.Url("/page.html"));
    ClickLink(0);
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    downloader::frmDownloader* first = Manager();
    ASSERT_TRUE(RunUntil([&] { return first->is_active(); }));
    window_->present();
    ASSERT_TRUE(RunUntil([&] { return window_->is_active(); }));
    window_->SetAddressText(server_.Url("/files/other.zip"));
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return first->is_active(); }));
    EXPECT_EQ(Manager(), first);
    EXPECT_EQ(first->txtURL.get_text(), server_.Url("/files/setup.exe"));
    EXPECT_FALSE(Requested("/files/other.zip"));
}

TEST_F(HandOff, TheToolbarButtonBringsAHandedOffWindowForwardWithoutAModalLoop) {
    window_->SetAddressText(server_.Url("/files/other.zip"));
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return Manager() != nullptr; }));
    downloader::frmDownloader* handedOff = Manager();
    bool modalLoop = false;
    // Were the button to start a modal loop, this would end it.
    sigc::connection guard = Glib::signal_timeout().connect([&] {
        if (Manager() && Manager()->InModalLoop()) {
            modalLoop = true;
            Manager()->close();
        }
        return true;
    }, 100);
    window_->cmdDownloader.clicked();  // acts once the click has been handled
    // The button's work runs from the main loop; give it time to start a loop, were it to.
    RunUntil([] { return false; }, 500);
    guard.disconnect();
    EXPECT_FALSE(modalLoop);
    EXPECT_EQ(Manager(), handedOff);
    EXPECT_FALSE(handedOff->get_modal());
    EXPECT_EQ(handedOff->txtURL.get_text(), server_.Url("/files/other.zip"));
}

TEST_F(HandOff, TheToolbarButtonShowsAClosedWindowModal) {
    OpenAndWait(server_.Url("/page.html"));
    std::vector<std::string> seen;
    Glib::signal_timeout().connect_once([&] {
        downloader::frmDownloader* m = Manager();
        if (!m) return;
        RunUntil([&] { return m->get_mapped(); });
        seen.push_back(m->ShownModal() && m->get_modal() ? "modal" : "not modal");
        seen.push_back(m->txtURL.get_text());
        // The main window takes no input meanwhile.
        seen.push_back(gtk_grab_get_current() == GTK_WIDGET(m->gobj()) ? "grab" : "no grab");
        m->close();  // its close box
    }, 200);
    window_->cmdDownloader.clicked();  // the window opens once the click has been handled
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 3 && !Manager(); }, 20000));
    EXPECT_EQ(seen, (std::vector<std::string>{"modal", server_.Url("/page.html"), "grab"}));
    EXPECT_EQ(Manager(), nullptr);
}

TEST_F(HandOff, AHandOffUnderAModalWindowShowsTheManagerUsableOnTop) {
    // Another companion window, modal over the main window, as the toolbar shows them.
    Gtk::Dialog modal("Modal companion", *window_, true);
    modal.set_default_size(600, 400);
    std::vector<std::string> seen;
    Glib::signal_timeout().connect_once([&] {
        // The page navigates by itself while the modal window is up.
        window_->Browser().Navigate2(server_.Url("/files/setup.exe"));
        if (!RunUntil([&] { return Manager() && Manager()->get_mapped(); })) {
            modal.response(Gtk::RESPONSE_CLOSE);
            return;
        }
        downloader::frmDownloader* m = Manager();
        seen.push_back(m->get_modal() ? "modal" : "not modal");
        seen.push_back(gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(m->gobj()))) ? "blocked" : "usable");
        RunUntil([] { return false; }, 300);
        // A real click on its Cancel button reaches it.
        ClickAt(m->cmdPrekini, 10, 10);
        seen.push_back(RunUntil([&] { return Manager() == nullptr; }, 5000) ? "closed by its button" : "click lost");
        modal.response(Gtk::RESPONSE_CLOSE);
    }, 300);
    modal.run();
    EXPECT_EQ(seen, (std::vector<std::string>{"not modal", "usable", "closed by its button"}));
}

}  // namespace
}  // namespace orvalis::testing
