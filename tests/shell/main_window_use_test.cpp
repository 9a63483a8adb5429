// The main window as a user meets it: the real WebKitGTK control, pages served on 127.0.0.1,
// and real pointer and key input (xdotool through the X test extension).
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>
#include <unistd.h>

#include <algorithm>

#include "desktop.h"
#include "platform/save_prompt.h"
#include "platform/twips.h"
#include "real_window_fixture.h"
#include "support/gtk_environment.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

// A block at the page's top left that a click at (40, 40) of the page hits.
std::string BigBlock(const std::string& inner) {
    return "<html><body style='margin:0'>" + inner + "</body></html>";
}

// Keeps what the screen showed, for a person to look at, when ORVALIS_TEST_SHOTS names a folder.
void SaveShot(const Glib::RefPtr<Gdk::Pixbuf>& shot, const std::string& name) {
    if (const char* dir = g_getenv("ORVALIS_TEST_SHOTS")) shot->save(std::string(dir) + "/" + name + ".png", "png");
}

// The text the page shows.
std::string PageText(WebKitWebView* view) { return Evaluate(view, "document.body ? document.body.innerText : ''"); }

class UserAtTheWindow : public RealWindowTest {
protected:
    void SetUp() override {
        if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        WriteStartFiles();
        server_.Serve("/links.html", HttpResource::Page(BigBlock(
            "<a href='/page' style='display:block;width:300px;height:100px;background:#f00'>link</a>")));
        server_.Serve("/page", HttpResource::Page("<html><body>page</body></html>"));
        server_.Serve("/page2.html", HttpResource::Page("<html><body>page 2</body></html>"));
        server_.Serve("/form.html", HttpResource::Page(BigBlock(
            "<form method='post' action='/upload'><input type='hidden' name='a' value='1'>"
            "<input type='submit' value='send' style='width:300px;height:100px'></form>")));
        server_.Serve("/upload", HttpResource::Page("<html><body>uploaded</body></html>"));
        server_.Serve("/upload.html", HttpResource::Page("<html><body>another page</body></html>"));
    }
    void Start(const std::string& history = "", const std::string& myPage = "http://127.0.0.1:9/") {
        folder_.Write("Moja.ini", myPage + "\r\nTrue\r\n 0 \r\n");
        folder_.Write("Extenzije.ini", "zip\r\n");
        folder_.Write("CfgIE.ini", history);
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        // The pointer rests over the window, so the display gives it the keyboard.
        Xdo({"mousemove", "--sync", "0", "0"});
        Click(window_->LblAdresa, 2, 2);
    }
    // Types into the address box with real keys, Enter included.
    void TypeAddressAndEnter(const std::string& text) {
        Click(window_->txtAdresa.Entry(), 10, 5);
        Xdo({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        Xdo({"type", "--delay", "5", text});
        Xdo({"key", "Return"});
    }
};

// A link, a form and My Page each show the address they open, even where a longer address in
// the history begins with it; Enter then opens that same address again.
TEST_F(UserAtTheWindow, ThePagesOwnAddressIsShownNotAHistoryEntry) {
    Start(server_.Url("/page2.html") + "\r\n" + server_.Url("/upload.html") + "\r\n", server_.Url("/page"));
    OpenAndWait(server_.Url("/links.html"));
    Click(browser_->Widget(), 40, 40);
    ASSERT_TRUE(RunUntil([&] { return Shows(server_.Url("/page")); })) << window_->AddressText();

    TypeAddressAndEnter(server_.Url("/links.html"));
    ASSERT_TRUE(RunUntil([&] { return Count("/links.html") == 2 && Shows(server_.Url("/links.html")); }));
    Click(browser_->Widget(), 40, 40);
    ASSERT_TRUE(RunUntil([&] { return Count("/page") == 2 && Shows(server_.Url("/page")); }));
    // Enter in the box opens what the box shows.
    Click(window_->txtAdresa.Entry(), 10, 5);
    Xdo({"key", "End", "Return"});
    ASSERT_TRUE(RunUntil([&] { return Count("/page") == 3 && Shows(server_.Url("/page")); }));

    OpenAndWait(server_.Url("/form.html"));
    Click(browser_->Widget(), 40, 40);
    ASSERT_TRUE(RunUntil([&] { return Shows(server_.Url("/upload")); })) << window_->AddressText();
    EXPECT_EQ(Count("/upload.html"), 0);

    Click(window_->cmdMy, 10, 10);
    ASSERT_TRUE(RunUntil([&] { return Count("/page") == 4 && Shows(server_.Url("/page")); }));
    EXPECT_EQ(Count("/page2.html"), 0);
    EXPECT_EQ(Count("/upload.html"), 0);
}

// After a page's alert, confirm or prompt has been answered, Enter in the address box opens
// again, and Open is still the window's default button.
TEST_F(UserAtTheWindow, EnterOpensAfterEveryKindOfPageDialog) {
    Start();
    for (const char* call : {"alert('a')", "confirm('c')", "prompt('p')"}) {
        std::string path = std::string("/dialog-") + call[0] + ".html";
        server_.Serve(path, HttpResource::Page(BigBlock(
            std::string("<button style='width:300px;height:100px' onclick=\"") + call +
            "; document.title='answered'\">ask</button>")));
        OpenAndWait(server_.Url(path));
        ASSERT_TRUE(RunUntil([&] { return PageText(browser_->View()).find("ask") != std::string::npos; }));
        bool asked = false;
        gulong handler = g_signal_connect(browser_->View(), "script-dialog",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer seen) -> gboolean {
                                              *static_cast<bool*>(seen) = true;
                                              return FALSE;
                                          }),
                                          &asked);
        Click(browser_->Widget(), 40, 40);
        bool dialogShown = RunUntil([&] { return asked; }, 10000);
        SaveShot(ClientAreaOnScreen(*window_), std::string("dialog-") + call[0]);
        ASSERT_TRUE(dialogShown) << call;
        g_signal_handler_disconnect(browser_->View(), handler);
        DrainMainLoop();
        // Enter answers the dialog (the page goes on when it has closed).
        auto answered = [&] {
            const gchar* title = webkit_web_view_get_title(browser_->View());
            return title && std::string(title) == "answered";
        };
        for (int attempt = 0; attempt < 5 && !answered(); ++attempt) {
            RunUntil([] { return false; }, 300);
            Xdo({"key", "Return"});
            RunUntil(answered, 1000);
        }
        ASSERT_TRUE(answered()) << call;

        long before = Count("/page");
        TypeAddressAndEnter(server_.Url("/page"));
        ASSERT_TRUE(RunUntil([&] { return Count("/page") > before && Shows(server_.Url("/page")); }, 10000)) << call;
        EXPECT_EQ(window_->get_default_widget(), &window_->CmdGO) << call;
    }
}

// A refused connection shows the engine's error page, and the box keeps the address, every
// time: typed, opened again, and after a page that loaded.
TEST_F(UserAtTheWindow, ARefusedConnectionShowsTheErrorPageAndKeepsTheAddress) {
    Start();
    std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::RefusedPort()) + "/";
    auto errorPageShown = [&] { return PageText(browser_->View()).find("Connection refused") != std::string::npos; };
    for (int round = 0; round < 3; ++round) {
        TypeAddressAndEnter(refused);
        bool shown = RunUntil([&] { return Shows(refused) && errorPageShown(); }, 10000);
        SaveShot(ClientAreaOnScreen(*window_), "refused-" + std::to_string(round));
        ASSERT_TRUE(shown)
            << round << ": " << window_->AddressText() << " shows " << PageText(browser_->View());
        // It stays so once the engine has settled.
        RunUntil([] { return false; }, 500);
        EXPECT_EQ(window_->AddressText(), refused) << round;
        EXPECT_TRUE(errorPageShown()) << round;
        OpenAndWait(server_.Url("/page"));
    }
    window_->SetAddressText(refused);
    window_->Open();
    EXPECT_TRUE(RunUntil([&] { return Shows(refused) && errorPageShown(); }, 10000));
}

// The Save dialog of a download the view cannot show opens in the user's download folder,
// never in the folder the program runs in.
TEST_F(UserAtTheWindow, TheSaveDialogOfADownloadOpensInTheDownloadFolder) {
    Start();
    server_.Serve("/file.bin", HttpResource::Of("application/octet-stream", std::string(2000, 'x')));
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    std::string shownFolder;
    bool answered = false;
    // The dialog runs its own loop; it is looked at and cancelled from inside it.
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(w);
                if (!chooser || !chooser->get_visible()) continue;
                shownFolder = chooser->get_current_folder();
                if (shownFolder.empty()) return true;  // not filled in yet
                chooser->response(Gtk::RESPONSE_CANCEL);
                answered = true;
                return false;
            }
            return true;
        },
        50);
    window_->SetAddressText(server_.Url("/file.bin"));
    window_->Open();
    bool done = RunUntil([&] { return answered; }, 15000);
    watch.disconnect();
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
    ASSERT_TRUE(done);
    EXPECT_EQ(shownFolder, platform::UserDownloadFolder());
    EXPECT_NE(shownFolder, folder_.Path());
}

// The first row at or below `from` in column `x` of the client area that the page's red
// covers, or -1.
int FirstRedRow(const Glib::RefPtr<Gdk::Pixbuf>& shot, int x, int from) {
    for (int y = from; y < shot->get_height(); ++y) {
        const guint8* p = shot->get_pixels() + y * shot->get_rowstride() + x * shot->get_n_channels();
        if (p[0] > 0xe0 && p[1] < 0x20 && p[2] < 0x20) return y;
    }
    return -1;
}

// Maximise and restore, done by a real window manager, as often as a user likes: the page
// is drawn where the layout puts the browser (right below the address row), and every
// control is at the place the layout gives for that size.
TEST_F(UserAtTheWindow, MaximiseAndRestoreLeaveThePageRightBelowTheAddressRow) {
    WindowManager wm;
    if (!wm.Usable()) GTEST_SKIP() << "no window manager on this display";
    server_.Serve("/red.html", HttpResource::Page("<html><body style='margin:0;background:#f00'>&nbsp;</body></html>"));
    Start();
    OpenAndWait(server_.Url("/red.html"));
    auto& w = *window_;
    auto settled = [&](bool maximised) {
        return RunUntil([&] {
            bool state = w.get_window() && (w.get_window()->get_state() & Gdk::WINDOW_STATE_MAXIMIZED);
            auto b = browser_->Widget().get_allocation();
            return state == maximised && b.get_width() == platform::TwipsToPixels(w.Layout().browser.width) &&
                   b.get_height() == std::max(1, platform::TwipsToPixels(w.Layout().browser.height));
        }, 10000);
    };
    auto check = [&](const char* when) {
        // The window manager may send one more configure after the size has settled: the
        // allocation is read afresh until the page's pixels agree with it.
        Gtk::Allocation b;
        int firstRed = -1;
        bool filledToBottom = false;
        Glib::RefPtr<Gdk::Pixbuf> shot;
        // The engine may take a moment to draw a newly exposed area on a busy machine; a
        // band that stays is what this looks for.
        RunUntil([&] {
            b = browser_->Widget().get_allocation();
            int x = b.get_x() + 100;
            shot = ClientAreaOnScreen(w);
            firstRed = FirstRedRow(shot, x, w.CmdGO.get_allocation().get_y());
            // The page fills the browser down to its bottom edge (or to the status bar).
            int bottom = std::min(b.get_y() + b.get_height(), w.StatusBar.get_allocation().get_y()) - 3;
            if (bottom < 0 || bottom >= shot->get_height() || x >= shot->get_width()) return false;
            const guint8* p = shot->get_pixels() + bottom * shot->get_rowstride() + x * shot->get_n_channels();
            filledToBottom = p[0] > 0xe0 && p[1] < 0x20;
            return firstRed == b.get_y() && filledToBottom;
        }, 5000);
        EXPECT_EQ(b.get_y(), platform::TwipsToPixels(1300)) << when;
        EXPECT_EQ(b.get_x(), platform::TwipsToPixels(45)) << when;
        auto go = w.CmdGO.get_allocation();
        EXPECT_EQ(go.get_x(), platform::TwipsToPixels(w.Layout().cmdGO.left)) << when;
        EXPECT_LE(go.get_x() + go.get_width(), w.get_allocated_width()) << when;
        EXPECT_TRUE(w.CmdGO.get_mapped() && w.Preview.get_mapped() && w.btnStart.get_mapped()) << when;
        auto start = w.btnStart.get_allocation();
        EXPECT_LE(start.get_y() + start.get_height(), w.get_allocated_height()) << when;
        SaveShot(shot, std::string("layout-") + when);
        EXPECT_EQ(firstRed, b.get_y()) << when;
        EXPECT_TRUE(filledToBottom) << when;
    };
    check("at first");
    for (int round = 0; round < 3; ++round) {
        w.maximize();
        ASSERT_TRUE(settled(true)) << round;
        check("maximised");
        w.unmaximize();
        ASSERT_TRUE(settled(false)) << round;
        check("restored");
    }
}

}  // namespace
}  // namespace orvalis::testing
