// The main window as a user meets it: the real WebKitGTK control, pages served on 127.0.0.1,
// and real pointer and key input (xdotool through the X test extension).
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <glibmm/spawn.h>
#include <gtkmm/filechooserdialog.h>
#include <unistd.h>

#include <algorithm>

#include "desktop.h"
#include "windows/about/about_window.h"
#include "desktop/save_prompt.h"
#include "desktop/twips.h"
#include "real_window_fixture.h"
#include "support/gtk_environment.h"
#include "support/modal_driver.h"
// Last: X11's headers define names the C++ bindings use.
#include <gdk/gdkx.h>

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
        Click(window_->addressLabel_, 2, 2);
    }
    // Types into the address box with real keys, Enter included.
    void TypeAddressAndEnter(const std::string& text) {
        Click(window_->addressBox_.Entry(), 10, 5);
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
    Click(window_->addressBox_.Entry(), 10, 5);
    Xdo({"key", "End", "Return"});
    ASSERT_TRUE(RunUntil([&] { return Count("/page") == 3 && Shows(server_.Url("/page")); }));

    OpenAndWait(server_.Url("/form.html"));
    Click(browser_->Widget(), 40, 40);
    ASSERT_TRUE(RunUntil([&] { return Shows(server_.Url("/upload")); })) << window_->AddressText();
    EXPECT_EQ(Count("/upload.html"), 0);

    Click(window_->myPageButton_, 10, 10);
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
        // Enter answers the dialog (the page goes on when it has closed), once the dialog's
        // button inside the page area holds the keyboard focus of the window that has the
        // display's.
        GtkWidget* view = GTK_WIDGET(browser_->View());
        ASSERT_TRUE(RunUntil([&] {
            Gtk::Widget* focus = window_->get_focus();
            return window_->is_active() && focus && focus->gobj() != view && gtk_widget_is_ancestor(focus->gobj(), view);
        }, 10000)) << call << ": the dialog never took the keyboard";
        auto answered = [&] {
            const gchar* title = webkit_web_view_get_title(browser_->View());
            return title && std::string(title) == "answered";
        };
        Xdo({"key", "Return"});
        ASSERT_TRUE(RunUntil(answered, 10000)) << call;

        long before = Count("/page");
        TypeAddressAndEnter(server_.Url("/page"));
        ASSERT_TRUE(RunUntil([&] { return Count("/page") > before && Shows(server_.Url("/page")); }, 10000)) << call;
        EXPECT_EQ(window_->get_default_widget(), &window_->openButton_) << call;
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
        // It stays so once the engine has settled: the error page's own load has ended too.
        ASSERT_TRUE(RunUntil([&] { return !webkit_web_view_is_loading(browser_->View()) && Idle(); }, 10000)) << round;
        DrainMainLoop();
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
    // The dialog runs its own loop; it is looked at and cancelled from inside it.
    ModalDriver driver;
    driver.WhenTrue([] { return ReadyFileChooser() != nullptr; }, [&] {
        shownFolder = ReadyFileChooser()->get_current_folder();
        ReadyFileChooser()->response(Gtk::RESPONSE_CANCEL);
    });
    window_->SetAddressText(server_.Url("/file.bin"));
    window_->Open();
    bool done = driver.Finish(15000);
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
    ASSERT_TRUE(done);
    EXPECT_EQ(shownFolder, desktop::UserDownloadFolder());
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
            return state == maximised && b.get_width() == desktop::TwipsToPixels(w.Layout().browser.width) &&
                   b.get_height() == std::max(1, desktop::TwipsToPixels(w.Layout().browser.height));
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
        RunUntilLookingEvery(100, [&] {
            b = browser_->Widget().get_allocation();
            int x = b.get_x() + 100;
            shot = ClientAreaOnScreen(w);
            firstRed = FirstRedRow(shot, x, w.openButton_.get_allocation().get_y());
            // The page fills the browser down to its bottom edge (or to the status bar).
            int bottom = std::min(b.get_y() + b.get_height(), w.statusBar_.get_allocation().get_y()) - 3;
            if (bottom < 0 || bottom >= shot->get_height() || x >= shot->get_width()) return false;
            const guint8* p = shot->get_pixels() + bottom * shot->get_rowstride() + x * shot->get_n_channels();
            filledToBottom = p[0] > 0xe0 && p[1] < 0x20;
            return firstRed == b.get_y() && filledToBottom;
        }, 5000);
        EXPECT_EQ(b.get_y(), desktop::TwipsToPixels(1300)) << when;
        EXPECT_EQ(b.get_x(), desktop::TwipsToPixels(45)) << when;
        auto go = w.openButton_.get_allocation();
        EXPECT_EQ(go.get_x(), desktop::TwipsToPixels(w.Layout().openButton.left)) << when;
        EXPECT_LE(go.get_x() + go.get_width(), w.get_allocated_width()) << when;
        EXPECT_TRUE(w.openButton_.get_mapped() && w.activityPicture_.get_mapped() && w.voiceStartButton_.get_mapped()) << when;
        auto start = w.voiceStartButton_.get_allocation();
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

// Every control of the main window lies wholly inside its client area, and no two picture
// buttons of the toolbar overlap: all of them can be seen and clicked.
void ExpectEveryControlReachable(main_window::MainWindow& w, Gtk::Widget& page, const std::string& when) {
    const int width = w.get_allocated_width(), height = w.get_allocated_height();
    std::vector<std::pair<Gtk::Widget*, const char*>> controls{
        {&w.backButton_, "CmdBack"},       {&w.forwardButton_, "CmdNaprijed"},     {&w.refreshButton_, "CmdRefresh"},
        {&w.homeButton_, "CmdHome"},       {&w.stopButton_, "Command1"},           {&w.myPageButton_, "cmdMy"},
        {&w.favoritesButton_, "cmdOmiljene"}, {&w.optionsButton_, "cmdOpcije"},       {&w.alarmButton_, "cmdAlarm"},
        {&w.downloadManagerButton_, "cmdDownloader"}, {&w.savePageButton_, "cmdSacuvajStranicu"},
        {&w.aboutButton_, "cmdAbout"},     {&w.activityPicture_, "Preview"},             {&w.addressBox_, "txtAdresa"},
        {&w.openButton_, "CmdGO"},           {&page, "Browser"},                  {&w.voiceStartButton_, "btnStart"},
        {&w.voiceStopButton_, "btnStop"},       {&w.statusBar_, "StatusBar"}};
    for (auto [control, name] : controls) {
        auto a = control->get_allocation();
        EXPECT_TRUE(control->get_mapped()) << name << " " << when;
        EXPECT_GE(a.get_x(), 0) << name << " " << when;
        EXPECT_GE(a.get_y(), 0) << name << " " << when;
        EXPECT_LE(a.get_x() + a.get_width(), width) << name << " " << when;
        EXPECT_LE(a.get_y() + a.get_height(), height) << name << " " << when;
    }
    for (std::size_t i = 0; i + 1 < 12; ++i) {
        auto left = controls[i].first->get_allocation(), right = controls[i + 1].first->get_allocation();
        EXPECT_LE(left.get_x() + left.get_width(), right.get_x()) << controls[i].second << " " << when;
    }
    auto about = w.aboutButton_.get_allocation(), preview = w.activityPicture_.get_allocation();
    EXPECT_LE(about.get_x() + about.get_width(), preview.get_x()) << when;
    // The address row: the box ends before Open, which ends inside the window.
    auto box = w.addressBox_.get_allocation(), go = w.openButton_.get_allocation();
    EXPECT_GT(box.get_width(), 200) << when;
    EXPECT_LE(box.get_x() + box.get_width(), go.get_x()) << when;
    // The status row: the voice buttons before the progress bar's place, the clock after it.
    auto stop = w.voiceStopButton_.get_allocation();
    EXPECT_LE(stop.get_x() + stop.get_width(), desktop::TwipsToPixels(w.Layout().progressBar.left)) << when;
    EXPECT_LE(desktop::TwipsToPixels(w.Layout().progressBar.left + w.Layout().progressBar.width),
              desktop::TwipsToPixels(w.Layout().panel1Width + w.Layout().panel2Width)) << when;
}

// Small windows, as a user makes them with a real window manager: half of a 1366 x 768 screen,
// anything smaller (the window stops at its minimum), and maximised. At each size the page is
// drawn from right below the address row down to the voice row, and every control is on the
// window where a person can reach it.
TEST_F(UserAtTheWindow, SmallWindowsKeepThePageFilledAndEveryControlReachable) {
    WindowManager wm;
    if (!wm.Usable()) GTEST_SKIP() << "no window manager on this display";
    server_.Serve("/red.html", HttpResource::Page("<html><body style='margin:0;background:#f00'>&nbsp;</body></html>"));
    Start();
    OpenAndWait(server_.Url("/red.html"));
    auto& w = *window_;
    Gtk::Widget& page = browser_->Widget();
    const std::string id = std::to_string(gdk_x11_window_get_xid(w.get_window()->gobj()));
    // Laid out for the size the window has now, and that size has settled.
    auto laidOut = [&] {
        auto b = page.get_allocation();
        return b.get_width() == desktop::TwipsToPixels(w.Layout().browser.width) &&
               b.get_height() == std::max(1, desktop::TwipsToPixels(w.Layout().browser.height)) &&
               w.Layout().background.width >= w.get_allocated_width() * 15;
    };
    auto check = [&](const std::string& when) {
        Glib::RefPtr<Gdk::Pixbuf> shot;
        int firstRed = -1;
        bool filledToBottom = false;
        Gtk::Allocation b;
        RunUntilLookingEvery(100, [&] {
            if (!laidOut()) return false;
            b = page.get_allocation();
            int x = b.get_x() + b.get_width() / 2;
            shot = ClientAreaOnScreen(w);
            firstRed = FirstRedRow(shot, x, w.openButton_.get_allocation().get_y());
            int bottom = b.get_y() + b.get_height() - 3;
            if (bottom < 0 || bottom >= shot->get_height() || x >= shot->get_width()) return false;
            const guint8* p = shot->get_pixels() + bottom * shot->get_rowstride() + x * shot->get_n_channels();
            filledToBottom = p[0] > 0xe0 && p[1] < 0x20;
            return firstRed == b.get_y() && filledToBottom;
        }, 10000);
        SaveShot(shot, "small-" + when);
        EXPECT_EQ(b.get_y(), desktop::TwipsToPixels(1300)) << when;
        EXPECT_EQ(firstRed, b.get_y()) << when;
        EXPECT_TRUE(filledToBottom) << when;
        // The page reaches down to the voice row (whose buttons lie over its last twips).
        EXPECT_NEAR(b.get_y() + b.get_height(), w.voiceStartButton_.get_allocation().get_y(), 2) << when;
        ExpectEveryControlReachable(w, page, when);
    };
    // Sizes given as the window manager gives them to a user's drag (the client area).
    auto sizeTo = [&](int width, int height) {
        Xdo({"windowsize", "--sync", id, std::to_string(width), std::to_string(height)});
        RunUntil([&] {
            int cw = w.get_allocated_width(), ch = w.get_allocated_height();
            return cw == std::max(width, main_window::kMinClientWidthPx) && ch == std::max(height, main_window::kMinClientHeightPx) &&
                   laidOut();
        }, 10000);
    };
    sizeTo(683, 740);
    EXPECT_EQ(w.get_allocated_width(), 683);
    EXPECT_EQ(w.get_allocated_height(), 740);
    check("683x740");
    for (auto [width, height] : {std::pair{640, 480}, {400, 300}}) {
        sizeTo(width, height);
        // The window stops at its minimum, where everything still fits.
        EXPECT_EQ(w.get_allocated_width(), std::max(width, main_window::kMinClientWidthPx)) << width;
        EXPECT_EQ(w.get_allocated_height(), std::max(height, main_window::kMinClientHeightPx)) << height;
        check(std::to_string(w.get_allocated_width()) + "x" + std::to_string(w.get_allocated_height()));
    }
    w.maximize();
    ASSERT_TRUE(RunUntil([&] {
        return w.get_window() && (w.get_window()->get_state() & Gdk::WINDOW_STATE_MAXIMIZED) && laidOut() &&
               w.get_allocated_width() > 1000;
    }, 10000));
    check("maximised");
    w.unmaximize();
}

// The reminder counts down while the user types into the address box: every key arrives
// there, and no tick moves the focus.
TEST_F(UserAtTheWindow, TypingGoesOnWhileTheReminderCountsDown) {
    reminderMinuteMs_ = 30;
    Start();
    int ticks = 0;
    sigc::connection count = window_->reminder_.timer.SignalTick().connect([&] { ++ticks; });
    window_->reminder_.minutesLeft = 100000;
    window_->reminder_.Start();
    Click(window_->addressBox_.Entry(), 10, 5);
    Xdo({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    const std::string text = "http://typed.example/while/the/reminder/counts/down";
    // Typed by xdotool while the main loop runs on, as a user types while the countdown ticks.
    GPid typist = 0;
    Glib::spawn_async("", std::vector<std::string>{"xdotool", "type", "--delay", "40", text},
                      Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD, Glib::SlotSpawnChildSetup(), &typist);
    bool typed = false;
    sigc::connection typing = Glib::signal_child_watch().connect([&](GPid pid, int) {
        Glib::spawn_close_pid(pid);
        typed = true;
    }, typist);
    RunUntil([&] { return typed && window_->AddressText() == text; }, 15000);
    typing.disconnect();
    count.disconnect();
    window_->reminder_.Stop();
    EXPECT_GE(ticks, 10);  // the countdown ticked all along
    EXPECT_EQ(window_->AddressText(), text);
    EXPECT_EQ(window_->get_focus(), &window_->addressBox_.Entry());
}

// The tooltip of a modal window's button, shown over the page and then gone: the page is drawn
// again where it stood, with no tooltip-shaped box left over it while the modal window is up.
TEST_F(UserAtTheWindow, ATooltipOverThePageLeavesNoBoxWhileAModalWindowIsUp) {
    WindowManager wm;
    if (!wm.Usable()) GTEST_SKIP() << "no window manager on this display";
    server_.Serve("/red.html", HttpResource::Page("<html><body style='margin:0;background:#f00'>&nbsp;</body></html>"));
    Start();
    OpenAndWait(server_.Url("/red.html"));
    auto tooltipShown = []() -> Gtk::Window* {
        for (Gtk::Window* top : Gtk::Window::list_toplevels())
            if (top->get_type_hint() == Gdk::WINDOW_TYPE_HINT_TOOLTIP && top->get_mapped()) return top;
        return nullptr;
    };
    auto red = [](int rootX, int rootY) {
        auto shot = Glib::wrap(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rootX, rootY, 1, 1));
        const guint8* p = shot->get_pixels();
        return p[0] > 0xe0 && p[1] < 0x20 && p[2] < 0x20;
    };
    bool tipSeen = false, overThePage = false, redAgain = false;
    std::string where;
    ModalDriver driver;
    driver.When<about::AboutWindow>([&](about::AboutWindow& about) {
        // Where the window manager has put it for good: read before, the button's place could
        // be one the window then moved away from.
        if (!RunUntil([&] { return OnScreen(about) && about.okButton_.get_allocated_width() > 1 && CentredOn(about, *window_); },
                      5000)) {
            ADD_FAILURE() << "the About window never stood centred on the main window";
            about.okButton_.clicked();
            return;
        }
        int x = 0, y = 0;
        ScreenPoint(about.okButton_, about.okButton_.get_allocated_width() / 2, about.okButton_.get_allocated_height() / 2, x, y);
        Xdo({"mousemove", "--sync", std::to_string(x - 2), std::to_string(y - 2)});
        Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
        Gtk::Window* tip = nullptr;
        // The button has seen the pointer arrive: from here the tooltip is the toolkit's to show.
        const bool prelit = RunUntil([&] { return (about.okButton_.get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; }, 5000);
        tipSeen = RunUntil([&] { return (tip = tooltipShown()) != nullptr; }, 8000);
        if (!tipSeen) {
            // Where things were, for a failure that only a loaded machine shows.
            int px = 0, py = 0, nx = 0, ny = 0;
            GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
            gdk_window_get_device_position(gdk_get_default_root_window(), gdk_seat_get_pointer(seat), &px, &py, nullptr);
            ScreenPoint(about.okButton_, about.okButton_.get_allocated_width() / 2, about.okButton_.get_allocated_height() / 2, nx, ny);
            where = "pointer at " + std::to_string(px) + "," + std::to_string(py) + ", moved to " + std::to_string(x) +
                    "," + std::to_string(y) + ", the button's middle now " + std::to_string(nx) + "," + std::to_string(ny) +
                    (prelit ? ", the button saw the pointer" : ", the button never saw the pointer") +
                    (about.is_active() ? ", About active" : ", About not active");
        }
        if (tipSeen) {
            // A point of the tooltip that lies over the page, outside the About window's frame.
            int tx = 0, ty = 0, tw = tip->get_allocated_width(), th = tip->get_allocated_height();
            tip->get_window()->get_origin(tx, ty);
            Gdk::Rectangle frame;
            about.get_window()->get_frame_extents(frame);
            int px = tx + tw / 2, py = ty + th - 3;
            int bx = 0, by = 0;
            window_->get_window()->get_origin(bx, by);
            auto page = browser_->Widget().get_allocation();
            where = "tooltip " + std::to_string(tx) + "," + std::to_string(ty) + " " + std::to_string(tw) + "x" +
                    std::to_string(th) + ", About's frame ends at " + std::to_string(frame.get_y() + frame.get_height()) +
                    ", page " + std::to_string(bx + page.get_x()) + "," + std::to_string(by + page.get_y());
            overThePage = py >= frame.get_y() + frame.get_height() && px >= bx + page.get_x() &&
                          py < by + page.get_y() + page.get_height() &&
                          RunUntil([&] { return !red(px, py); }, 3000);  // the tooltip drawn there
            // The pointer leaves the button for the page: the tooltip goes.
            Xdo({"mousemove", "--sync", std::to_string(bx + page.get_x() + 20), std::to_string(by + page.get_y() + 20)});
            RunUntil([&] { return tooltipShown() == nullptr; }, 5000);
            redAgain = RunUntil([&] { return red(px, py); }, 5000);
            if (auto shot = ClientAreaOnScreen(*window_)) SaveShot(shot, "tooltip-gone-under-modal");
        }
        about.okButton_.clicked();
    });
    Click(window_->aboutButton_, 10, 10);
    ASSERT_TRUE(driver.Finish(30000));
    ASSERT_TRUE(tipSeen) << "no tooltip came up: " << where;
    EXPECT_TRUE(overThePage) << "the tooltip did not lie over the page: " << where;
    EXPECT_TRUE(redAgain) << "a box was left where the tooltip stood";
}

}  // namespace
}  // namespace orvalis::testing
