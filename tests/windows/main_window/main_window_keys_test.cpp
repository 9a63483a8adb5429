// The keys users of other browsers know, find in page, zoom and the page's menu: real key
// presses (xdotool) against the real window and the real web engine on 127.0.0.1 pages.
#include <arpa/inet.h>
#include <gdk/gdkkeysyms.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "desktop.h"
#include "web/page_source_window.h"
#include "real_window_fixture.h"
#include "windows/main_window/key_table.h"
#include "support/gtk_environment.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

class Keys : public RealWindowTest {
protected:
    void SetUp() override {
        if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        WriteStartFiles();
        folder_.Write("Moja.ini", "http://127.0.0.1:9/\r\nTrue\r\n 0 \r\n");
        folder_.Write("Extenzije.ini", "zip\r\n");
        server_.Serve("/one.html", HttpResource::Page("<html><body><input id='field'>one</body></html>"));
        server_.Serve("/two.html", HttpResource::Page("<html><body>two</body></html>"));
        server_.Serve("/fruit.html", HttpResource::Page(
            "<html><body><p><span id='a1'>apple</span> pear <span id='a2'>Apple</span> plum "
            "<span id='a3'>APPLE</span></p></body></html>"));
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        Click(window_->addressLabel_, 2, 2);  // the pointer over the window: it gets the keys
    }
    void Press(const std::string& keys) { Xdo({"key", "--clearmodifiers", keys}); }
    bool AddressSelectedWithFocus() {
        int start = 0, end = 0;
        window_->addressBox_.Entry().get_selection_bounds(start, end);
        return window_->addressBox_.Entry().has_focus() && start == 0 &&
               end == static_cast<int>(window_->AddressText().size()) && end > 0;
    }
    // Puts the keyboard focus into the page (a click on it).
    void FocusPage() {
        Click(browser_->Widget(), 200, 200);
        ASSERT_TRUE(RunUntil([&] { return browser_->Widget().has_focus(); }, 5000));
    }
};

// Ctrl+L, F6 and Alt+D select the address box, from inside the page too (a keyboard user can
// leave the page); Escape there brings the page's address back.
TEST_F(Keys, SelectTheAddressFromAnywhereAndEscapeRestoresIt) {
    OpenAndWait(server_.Url("/one.html"));
    for (const char* key : {"ctrl+l", "F6", "alt+d"}) {
        FocusPage();
        Evaluate(browser_->View(), "document.getElementById('field').focus(); 1");
        Press(key);
        EXPECT_TRUE(RunUntil([&] { return AddressSelectedWithFocus(); }, 5000)) << key;
    }
    Xdo({"type", "--delay", "5", "something else"});
    EXPECT_EQ(window_->AddressText().find("something"), 0u);
    Press("Escape");
    EXPECT_EQ(window_->AddressText(), server_.Url("/one.html"));
}

// The navigation keys do what their buttons do.
TEST_F(Keys, NavigationKeysRunTheButtonsOperations) {
    OpenAndWait(server_.Url("/one.html"));
    OpenAndWait(server_.Url("/two.html"));
    FocusPage();
    Press("alt+Left");
    ASSERT_TRUE(RunUntil([&] { return Shows(server_.Url("/one.html")); }, 10000));
    Press("alt+Right");
    ASSERT_TRUE(RunUntil([&] { return Shows(server_.Url("/two.html")); }, 10000));
    for (const char* key : {"F5", "ctrl+r"}) {
        long before = Count("/two.html");
        Press(key);
        EXPECT_TRUE(RunUntil([&] { return Count("/two.html") == before + 1 && Idle(); }, 10000)) << key;
    }
    Press("alt+Home");
    ASSERT_TRUE(RunUntil([&] { return Shows("file://" + folder_.File("start.html")); }, 10000));

    std::string asked;
    browser_->SetSavePrompt([&](const std::string& title, const std::string&) -> std::optional<std::string> {
        asked = title;
        return std::nullopt;
    });
    Press("ctrl+s");
    EXPECT_EQ(asked, "Save Web Page");
}

// Escape stops a page that is loading, as the Stop button does.
TEST_F(Keys, EscapeStopsALoad) {
    // A server that takes the request and never answers keeps the page loading until
    // something stops it: a listening socket nobody accepts from (the system completes the
    // connection and keeps the request).
    int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{silent};
    FocusPage();
    window_->SetAddressText("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/never");
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return window_->progressBar_.get_visible(); }, 10000)) << "the load never began";
    ASSERT_FALSE(Idle());
    // Escape ends it as Stop does: Ready, the bar gone, the resting picture.
    Press("Escape");
    EXPECT_TRUE(RunUntil([&] { return Idle(); }, 10000)) << window_->statusBar_.PanelText(1);
}

// Ctrl+W and Ctrl+Q close the window as its close box does: the history is written.
TEST_F(Keys, CtrlWAndCtrlQCloseAndWriteTheHistory) {
    for (const char* key : {"ctrl+w", "ctrl+q"}) {
        window_->show();
        ASSERT_TRUE(RunUntil([&] { return window_->get_mapped(); }, 5000));
        Click(window_->addressLabel_, 2, 2);
        std::string address = server_.Url(std::string("/one.html?") + key);
        server_.Serve(std::string("/one.html?") + key, HttpResource::Page("<html><body>x</body></html>"));
        OpenAndWait(address);
        std::remove(folder_.File("CfgIE.ini").c_str());
        Press(key);
        ASSERT_TRUE(RunUntil([&] { return !window_->get_visible(); }, 5000)) << key;
        std::ifstream in(folder_.File("CfgIE.ini"));
        std::string written{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(written.find(address + "\r\n"), std::string::npos) << key;
    }
}

// Ctrl+F opens the find bar over the page's bottom edge; matches are counted without regard to
// case, F3 / Enter go to the next, Shift+F3 / Shift+Enter to the previous, Escape closes it.
TEST_F(Keys, FindInPage) {
    OpenAndWait(server_.Url("/fruit.html"));
    FocusPage();
    auto& bar = window_->Finder();
    EXPECT_FALSE(bar.get_visible());
    Press("ctrl+f");
    ASSERT_TRUE(RunUntil([&] { return bar.get_mapped() && bar.Text().has_focus(); }, 5000));
    // The page area is measured at its place, not during its settling pass (one pixel less).
    ASSERT_TRUE(RunUntil([&] {
        return !window_->BrowserSettling() &&
               browser_->Widget().get_allocated_height() == desktop::TwipsToPixels(window_->Layout().browser.height);
    }, 5000));
    auto b = browser_->Widget().get_allocation();
    auto f = bar.get_allocation();
    EXPECT_EQ(f.get_y() + f.get_height(), b.get_y() + b.get_height());  // over the page's bottom edge
    EXPECT_EQ(f.get_width(), b.get_width());

    auto selected = [&] { return Evaluate(browser_->View(), "window.getSelection().anchorNode.parentNode.id"); };
    Xdo({"type", "--delay", "5", "apple"});
    ASSERT_TRUE(RunUntil([&] { return bar.Count().get_text() == "3 matches"; }, 5000)) << bar.Count().get_text();
    EXPECT_TRUE(RunUntil([&] { return selected() == "a1"; }, 5000)) << selected();
    Press("F3");
    EXPECT_TRUE(RunUntil([&] { return selected() == "a2"; }, 5000)) << selected();
    Press("Return");
    EXPECT_TRUE(RunUntil([&] { return selected() == "a3"; }, 5000)) << selected();
    Press("shift+F3");
    EXPECT_TRUE(RunUntil([&] { return selected() == "a2"; }, 5000)) << selected();
    Press("shift+Return");
    EXPECT_TRUE(RunUntil([&] { return selected() == "a1"; }, 5000)) << selected();

    Xdo({"type", "--delay", "5", "zzz"});
    EXPECT_TRUE(RunUntil([&] { return bar.Count().get_text() == "No matches"; }, 5000)) << bar.Count().get_text();
    Press("Escape");
    EXPECT_TRUE(RunUntil([&] { return !bar.get_visible(); }, 5000));
    EXPECT_TRUE(browser_->Widget().has_focus());
}

// Ctrl+plus, Ctrl+minus and Ctrl+0 step the zoom as other browsers do, and Ctrl with the
// wheel too; each step shows for a moment in the status panel.
TEST_F(Keys, ZoomStepsAndReset) {
    OpenAndWait(server_.Url("/two.html"));
    FocusPage();
    Press("ctrl+plus");
    EXPECT_NEAR(browser_->Zoom(), 1.1, 1e-9);
    EXPECT_EQ(window_->statusBar_.PanelText(1), "Zoom: 110%");
    Press("ctrl+equal");
    EXPECT_NEAR(browser_->Zoom(), 1.25, 1e-9);
    Press("ctrl+minus");
    Press("ctrl+minus");
    Press("ctrl+minus");
    EXPECT_NEAR(browser_->Zoom(), 0.9, 1e-9);
    EXPECT_EQ(window_->statusBar_.PanelText(1), "Zoom: 90%");
    Press("ctrl+0");
    EXPECT_NEAR(browser_->Zoom(), 1.0, 1e-9);
    for (int i = 0; i < 20; ++i) Press("ctrl+minus");
    EXPECT_NEAR(browser_->Zoom(), 0.3, 1e-9);  // the smallest step
    Press("ctrl+0");
    // Ctrl and the wheel over the page.
    int rx = 0, ry = 0;
    ScreenPoint(browser_->Widget(), 100, 100, rx, ry);
    Xdo({"mousemove", "--sync", std::to_string(rx), std::to_string(ry)});
    Xdo({"keydown", "ctrl"});
    Xdo({"click", "4"});  // wheel up
    Xdo({"keyup", "ctrl"});
    EXPECT_TRUE(RunUntil([&] { return std::abs(browser_->Zoom() - 1.1) < 1e-9; }, 3000)) << browser_->Zoom();
    // The status panel gets its text back.
    EXPECT_TRUE(RunUntil([&] { return window_->statusBar_.PanelText(1) == "Ready"; }, 5000));
}

// Ctrl+P opens the desktop's print dialog for the page.
TEST_F(Keys, CtrlPOpensThePrintDialog) {
    OpenAndWait(server_.Url("/two.html"));
    FocusPage();
    bool seen = false;
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                auto* dialog = dynamic_cast<Gtk::Dialog*>(w);
                if (!dialog || !dialog->get_visible() || std::strcmp(G_OBJECT_TYPE_NAME(dialog->gobj()), "GtkPrintUnixDialog") != 0) continue;
                seen = true;
                dialog->response(Gtk::RESPONSE_CANCEL);
                return false;
            }
            return true;
        },
        100);
    Press("ctrl+p");
    EXPECT_TRUE(RunUntil([&] { return seen; }, 15000));
    watch.disconnect();
}

struct MenuSeen {
    std::vector<std::string>* labels;
    GAction** viewSource;
};

// Notes the page menu's items (the action name of ours, "(engine)" for the engine's own) and
// keeps the menu off the screen.
gboolean RecordMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
    auto* seen = static_cast<MenuSeen*>(data);
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (webkit_context_menu_item_is_separator(item)) continue;
        GAction* action = webkit_context_menu_item_get_gaction(item);
        if (!action || webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
            seen->labels->push_back("(engine)");
            continue;
        }
        std::string name = g_action_get_name(action);
        seen->labels->push_back(name);
        if (name == "view-source") *seen->viewSource = action;
    }
    return TRUE;
}

// The page's context menu keeps the engine's items and gains Save Page, Print and View Source;
// View Source shows the page's source read-only.
TEST_F(Keys, ContextMenuHasSavePrintAndViewSource) {
    OpenAndWait(server_.Url("/two.html"));
    std::vector<std::string> labels;
    GAction* viewSource = nullptr;
    MenuSeen seen{&labels, &viewSource};
    gulong handler = g_signal_connect_after(browser_->View(), "context-menu", G_CALLBACK(RecordMenu), &seen);
    int rx = 0, ry = 0;
    ScreenPoint(browser_->Widget(), 100, 100, rx, ry);
    Xdo({"mousemove", "--sync", std::to_string(rx), std::to_string(ry)});
    Xdo({"click", "3"});
    ASSERT_TRUE(RunUntil([&] { return !labels.empty(); }, 5000));
    g_signal_handler_disconnect(browser_->View(), handler);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "(engine)"), labels.end());
    for (const char* name : {"save-page", "print", "view-source"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << name;
    ASSERT_NE(viewSource, nullptr);
    g_action_activate(viewSource, nullptr);
    web::PageSourceWindow* source = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
            if (auto* s = dynamic_cast<web::PageSourceWindow*>(w)) source = s;
        return source != nullptr;
    }, 5000));
    auto buffer = source->View().get_buffer();
    EXPECT_EQ(buffer->get_text(), "<html><body>two</body></html>");
    EXPECT_FALSE(source->View().get_editable());
    source->close();
}

// Tab and Shift+Tab go through the controls in the designed order (Stop of the voice commands
// is skipped while it is disabled), with real key presses from the address box.
TEST_F(Keys, TabReachesTheControlsInTheDesignedOrder) {
    Press("F6");
    ASSERT_TRUE(RunUntil([&] { return window_->addressBox_.Entry().has_focus(); }, 5000));
    auto focused = [&]() -> std::string {
        Gtk::Widget* w = window_->get_focus();
        return w ? w->get_name() : "";
    };
    const std::vector<std::string> order{"CmdBack",   "CmdRefresh", "CmdHome",       "cmdMy",
                                         "cmdOmiljene", "cmdOpcije", "CmdNaprijed", "cmdAlarm",
                                         "Command1",  "cmdDownloader", "cmdSacuvajStranicu", "cmdAbout",
                                         "btnStart"};
    for (const auto& name : order) {
        Press("Tab");
        EXPECT_TRUE(RunUntil([&] { return focused() == name; }, 3000)) << name << " got " << focused();
    }
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        Press("shift+Tab");
        EXPECT_TRUE(RunUntil([&] { return focused() == *it; }, 3000)) << *it << " got " << focused();
    }
}

// Every key of the table is on the start page, and no key stands twice.
TEST(KeyTable, IsOnTheStartPageAndHasNoDuplicates) {
    std::ifstream in(std::string(ORVALIS_PROGRAM_DIR) + "/start.html");
    std::string page{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(page.empty());
    auto table = main_window::KeyTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].shown) {
            EXPECT_NE(page.find(std::string("<kbd>") + table[i].shown + "</kbd>"), std::string::npos) << table[i].shown;
        }
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].keyval == table[j].keyval && table[i].mods == table[j].mods) << i << " " << j;
    }
}

}  // namespace
}  // namespace orvalis::testing
