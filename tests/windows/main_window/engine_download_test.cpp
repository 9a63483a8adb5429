// The downloads the web engine takes while the download hand-off is off: their progress, their
// end and their failures in status panel 1, and the desktop notification of a finished file
// while the main window is not in front. Real nginx on 127.0.0.1 (a scripted peer only for the
// connection cut half-way), the real window and engine, a real pointer click on the link, and
// a notification server on a session bus of this test's own, which also presses the
// notification's buttons; what they open is seen by a desktop entry that the test's own
// mimeapps.list makes the default application. Last, the real program started twice on that
// bus: the application id, its actions, and a window for each start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "web/webkit_browser.h"
#include "windows/main_window/download_notice.h"
#include "windows/main_window/main_window.h"
#include "support/child_process.h"
#include "support/gui_input.h"
#include "support/http_server_fixture.h"
#include "support/main_loop_wait.h"
#include "support/notification_server.h"
#include "support/one_pixel_gif.h"
#include "support/pointer_click.h"
#include "support/screenshot.h"
#include "support/scripted_peer.h"
#include "support/temp_folder.h"
#include "support/window_close.h"

namespace orvalis::testing {
namespace {

// Set up in main, before anything of GLib reads the environment or starts a thread.
struct Desktop {
    TempFolder home;
    std::unique_ptr<OwnSessionBus> bus;
    std::unique_ptr<NotificationServer> notices;
    std::string opened;  // each line: a path the default application was started with
};
Desktop* desktop = nullptr;

constexpr char kOpenerId[] = "orvalis-test-opener.desktop";

// A desktop with one application, the default for plain files and for folders: it writes
// what it was given into a file.
void WriteDesktop(Desktop& d) {
    const std::string config = d.home.File("config"), data = d.home.File("data");
    std::filesystem::create_directories(data + "/applications");
    std::filesystem::create_directories(config);
    d.opened = d.home.File("opened.txt");
    const std::string script = d.home.File("opener.sh");
    d.home.Write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + d.opened + "'\n");
    ::chmod(script.c_str(), 0755);
    d.home.Write("data/applications/" + std::string(kOpenerId),
                 "[Desktop Entry]\nType=Application\nName=Opener\nExec=" + script +
                     " %f\nMimeType=application/octet-stream;inode/directory;\n");
    d.home.Write("config/mimeapps.list", std::string("[Default Applications]\napplication/octet-stream=") + kOpenerId +
                                             ";\ninode/directory=" + kOpenerId + ";\n");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", d.home.File("cache").c_str(), 1);
}

std::vector<std::string> OpenedPaths() {
    std::ifstream in(desktop->opened);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class EngineDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { nginx_ = new HttpServerFixture(); }
    static void TearDownTestSuite() {
        delete nginx_;
        nginx_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(desktop && desktop->notices && desktop->notices->Ready());
        desktop->notices->Clear();
        folder_.Write("Sun.gif", kGif);
        folder_.Write("Static.gif", kGif);
        folder_.Write("start.html", "<html><body>start</body></html>");
        auto browser = std::make_unique<web::WebKitBrowser>(folder_.Path());
        browser_ = browser.get();
        browser_->SetSavePrompt([this](const std::string&, const std::string& suggested) -> std::optional<std::string> {
            return saved_.File(suggested);
        });
        window_ = std::make_unique<main_window::MainWindow>(main_window::StartupContext{folder_.Path(), ""}, std::move(browser));
        window_->SetDownloadSwitch(false);
        // Every text panel 1 shows, in order.
        window_->statusBar_.PanelLabel(1).property_label().signal_changed().connect(
            [this] { shown_.push_back(window_->statusBar_.PanelLabel(1).get_text()); });
        window_->show();
        ASSERT_TRUE(RunUntil([&] { return Panel() == "Ready" && window_->AddressText() == "file://" + folder_.File("start.html"); }));
    }
    void TearDown() override {
        other_.reset();
        window_.reset();
        DrainMainLoop();
    }

    std::string Panel() { return window_->statusBar_.PanelText(1); }
    // The main window behind another window of the desktop.
    void PutAnotherWindowInFront() {
        other_ = std::make_unique<Gtk::Window>();
        other_->set_title("In front");
        other_->set_default_size(200, 100);
        ShowActive(*other_);
        ASSERT_TRUE(RunUntil([&] { return !window_->is_active(); }));
    }
    // Everything the program had sent to the notification server by now has arrived: a call
    // made after it on the same connection comes back only after it.
    void SettleNotifications() {
        GDBusConnection* bus = g_application_get_dbus_connection(g_application_get_default());
        bool answered = false;
        g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", "GetServerInformation", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                               [](GObject* source, GAsyncResult* result, gpointer flag) {
                                   GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                                   if (reply) g_variant_unref(reply);
                                   *static_cast<bool*>(flag) = true;
                               },
                               &answered);
        ASSERT_TRUE(RunUntil([&] { return answered; }));
    }

    static inline HttpServerFixture* nginx_ = nullptr;
    TempFolder folder_, saved_;
    web::WebKitBrowser* browser_ = nullptr;
    std::unique_ptr<main_window::MainWindow> window_;
    std::unique_ptr<Gtk::Window> other_;
    std::vector<std::string> shown_;
};

// A link clicked with the pointer: the engine saves the file, panel 1 counts it up under its
// name and says when it is whole; the window is in front, so the desktop is not told.
TEST_F(EngineDownloadTest, ALinkToAFileShowsTheDownloadsProgressAndItsEndInTheStatusPanel) {
    nginx_->ServeFile("links.html",
                      "<html><body style='margin:0'><a href='/slow/small.bin' style='display:block;height:400px'>"
                      "the file</a></body></html>",
                      1700000000);
    const std::string page = nginx_->Url("/links.html");
    window_->SetAddressText(page);
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return Panel() == "Ready" && window_->AddressText() == page; }));
    ASSERT_TRUE(ShowActive(*window_));
    shown_.clear();
    ASSERT_TRUE(ClickAt(browser_->Widget(), 40, 40));
    // The slow server sends 32 kB at once and the rest at 64 kB a second.
    const std::regex running("Downloading small\\.bin: ([0-9]+) %");
    std::smatch m;
    std::string text;
    ASSERT_TRUE(RunUntil([&] { return std::regex_match(text = Panel(), m, running) && std::stoi(m[1]) >= 40; }))
        << Panel();
    Screenshot("engine-download-running");
    ASSERT_TRUE(RunUntil([&] { return Panel() == "Downloaded small.bin"; }, 30000)) << Panel();
    Screenshot("engine-download-finished");
    EXPECT_EQ(saved_.Read("small.bin"), nginx_->FileBytes("small.bin"));
    EXPECT_EQ(window_->statusBar_.PanelLabel(1).get_tooltip_text(), "") << "the text fits its panel";

    // Counted up, in whole percent below 100, and the last running text stands just before the end.
    std::vector<int> percents;
    for (const std::string& text : shown_)
        if (std::regex_match(text, m, running)) percents.push_back(std::stoi(m[1]));
    ASSERT_GE(percents.size(), 3u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }));
    EXPECT_LE(percents.back(), 100);
    EXPECT_EQ(shown_.back(), "Downloaded small.bin");

    SettleNotifications();
    EXPECT_TRUE(desktop->notices->Received().empty()) << "the window was in front";

    // The next page's load status takes the panel back.
    nginx_->ServeFile("next.html", "<html><body>next</body></html>", 1700000000);
    const std::string next = nginx_->Url("/next.html");
    window_->SetAddressText(next);
    window_->Open();
    ASSERT_TRUE(RunUntil([&] { return Panel() == "Ready" && window_->AddressText() == next; }))
        << Panel() << " / " << window_->AddressText();
}

// A connection that breaks half-way: panel 1 names the file and the engine's reason; no
// notification, though the window is behind another.
TEST_F(EngineDownloadTest, AFailedDownloadShowsItsReason) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000\r\n"
        "Connection: close\r\n\r\n";
    struct Case {
        const char* name;
        PeerStep end;
    };
    for (const Case& c : {Case{"closed", ScriptedPeer::Close()}, Case{"reset", ScriptedPeer::Reset()}}) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({{ScriptedPeer::ReadRequest(), ScriptedPeer::Send(head + std::string(30000, 'x')), c.end}});
        PutAnotherWindowInFront();
        const std::string file = std::string("cut-") + c.name + ".bin";
        window_->SetAddressText(peer.Url("/" + file));
        window_->Open();
        const std::regex failed("Download of " + file + " failed: (.+)");
        std::smatch m;
        std::string text;
        ASSERT_TRUE(RunUntil([&] { return std::regex_match(text = Panel(), m, failed); })) << Panel();
        EXPECT_FALSE(std::string(m[1]).empty());
        // Longer than the panel: the whole text under the pointer.
        EXPECT_EQ(window_->statusBar_.PanelLabel(1).get_tooltip_text(), Panel());
        std::cerr << c.name << ": " << Panel() << "\n";
        Screenshot(std::string("engine-download-failed-") + c.name);
        SettleNotifications();
        EXPECT_TRUE(desktop->notices->Received().empty());
    }
}

// Behind another window the end is told on the desktop: the file's name, Open and Open folder.
// A button pressed (the notification then goes, as a desktop takes it away) opens the file or
// its folder with the desktop's default application. The same actions asked for by another
// client of the bus, with a path no notification offered, open nothing.
TEST_F(EngineDownloadTest, AFileFinishedBehindAnotherWindowIsNotifiedAndItsButtonsOpenIt) {
    PutAnotherWindowInFront();
    // Someone else on the bus asks the program's actions to open a file it never offered (one
    // the desktop's application would open).
    saved_.Write("planted.bin", nginx_->FileBytes("small.bin"));
    GDBusConnection* own = g_application_get_dbus_connection(g_application_get_default());
    bool answered = false;
    GVariantBuilder parameter;
    g_variant_builder_init(&parameter, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&parameter, "v", g_variant_new_bytestring(saved_.File("planted.bin").c_str()));
    g_dbus_connection_call(desktop->notices->Connection(), g_dbus_connection_get_unique_name(own),
                           "/org/orvalis/Orvalis", "org.gtk.Actions", "Activate",
                           g_variant_new("(sava{sv})", main_window::kOpenDownloadAction, &parameter, nullptr), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           [](GObject* source, GAsyncResult* result, gpointer flag) {
                               GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                               if (reply) g_variant_unref(reply);
                               *static_cast<bool*>(flag) = true;
                           },
                           &answered);
    ASSERT_TRUE(RunUntil([&] { return answered; }));

    struct Case {
        const char* file;
        std::size_t button;
        std::string opened;
    };
    const std::vector<Case> cases = {{"small.bin", 0, saved_.File("small.bin")}, {"medium.bin", 1, saved_.Path()}};
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        desktop->notices->Clear();
        window_->SetAddressText(nginx_->Url(std::string("/") + c.file));
        window_->Open();
        ASSERT_TRUE(RunUntil([&] { return desktop->notices->Received().size() == 1; }, 30000)) << Panel();
        EXPECT_EQ(Panel(), std::string("Downloaded ") + c.file);
        EXPECT_EQ(saved_.Read(c.file), nginx_->FileBytes(c.file));
        const ReceivedNotification n = desktop->notices->Received()[0];
        EXPECT_EQ(n.summary, "Download finished");
        EXPECT_EQ(n.body, c.file);
        EXPECT_EQ(n.stringHints.count("desktop-entry") ? n.stringHints.at("desktop-entry") : "", "org.orvalis.Orvalis");
        EXPECT_EQ(n.stringHints.count("category") ? n.stringHints.at("category") : "", "transfer.complete");
        ASSERT_EQ(n.actions.size(), 2u);
        EXPECT_EQ(n.actions[0].second, "Open");
        EXPECT_EQ(n.actions[1].second, "Open folder");

        desktop->notices->Invoke(n.id, n.actions[c.button].first);
        expected.push_back(c.opened);
        ASSERT_TRUE(RunUntil([&] { return OpenedPaths().size() == expected.size(); }));
        EXPECT_EQ(OpenedPaths(), expected);
    }
    std::filesystem::remove(desktop->opened);
}

// Calls `method` of `interface` at `path` on `name` from the notification server's connection
// and waits for the reply (nullptr for an error). The caller unrefs it.
GVariant* CallAndWait(const std::string& name, const char* path, const char* interface, const char* method,
                      GVariant* parameters) {
    struct Reply {
        bool done = false;
        GVariant* value = nullptr;
    } reply;
    g_dbus_connection_call(desktop->notices->Connection(), name.c_str(), path, interface, method, parameters, nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
                           [](GObject* source, GAsyncResult* result, gpointer data) {
                               auto* r = static_cast<Reply*>(data);
                               r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                               r->done = true;
                           },
                           &reply);
    RunUntil([&] { return reply.done; }, 10000);
    return reply.value;
}

// The real program, started twice as a file association starts it: each start is a process
// with its own window, both on the session bus with the application's id and its two actions,
// and neither takes the id as a bus name (which would send the second start to the first).
TEST(ProgramApplication, EveryStartHasItsOwnWindowAndTheNotificationsActions) {
    ASSERT_TRUE(desktop && desktop->notices->Ready());
    TempFolder program;
    std::filesystem::copy_file(std::string(ORVALIS_PROGRAM_DIR) + "/Orvalis", program.File("Orvalis"));
    ::chmod(program.File("Orvalis").c_str(), 0755);
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) pids.push_back(StartInSession({program.File("Orvalis"), "about:blank"}, program.File("run.log")));
    // The processes behind the bus's connections that carry the program's actions.
    auto withActions = [&] {
        std::vector<pid_t> found;
        GVariant* names = CallAndWait("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr);
        if (!names) return found;
        GVariantIter* it;
        g_variant_get(names, "(as)", &it);
        const gchar* name;
        while (g_variant_iter_next(it, "&s", &name)) {
            if (name[0] != ':') continue;
            GVariant* list = CallAndWait(name, "/org/orvalis/Orvalis", "org.gtk.Actions", "List", nullptr);
            if (!list) continue;
            GVariantIter* actions;
            g_variant_get(list, "(as)", &actions);
            std::vector<std::string> listed;
            const gchar* action;
            while (g_variant_iter_next(actions, "&s", &action)) listed.push_back(action);
            g_variant_iter_free(actions);
            g_variant_unref(list);
            if (std::count(listed.begin(), listed.end(), main_window::kOpenDownloadAction) == 0 ||
                std::count(listed.begin(), listed.end(), main_window::kOpenDownloadFolderAction) == 0)
                continue;
            GVariant* pid = CallAndWait("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "GetConnectionUnixProcessID", g_variant_new("(s)", name));
            if (!pid) continue;
            guint32 value = 0;
            g_variant_get(pid, "(u)", &value);
            g_variant_unref(pid);
            if (std::count(pids.begin(), pids.end(), static_cast<pid_t>(value))) found.push_back(static_cast<pid_t>(value));
        }
        g_variant_iter_free(it);
        g_variant_unref(names);
        return found;
    };
    std::vector<pid_t> found;
    EXPECT_TRUE(RunUntil([&] { return (found = withActions()).size() == 2; }, 60000)) << program.Read("run.log");
    GVariant* owner = CallAndWait("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", main_window::kApplicationId));
    ASSERT_TRUE(owner);
    gboolean owned = TRUE;
    g_variant_get(owner, "(b)", &owned);
    g_variant_unref(owner);
    EXPECT_FALSE(owned);
    // Each has a window of its own on the screen, and ends when it is closed.
    for (pid_t pid : pids) {
        EXPECT_TRUE(RunUntil([&] { return CloseWindowsOf(pid) > 0; }, 30000)) << "no window of " << pid;
        if (!RunUntil([&] { return HasExited(pid); }, 30000)) {
            ADD_FAILURE() << pid << " did not end with its window";
            StopSession(pid);
        }
    }
}

}  // namespace
}  // namespace orvalis::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time, without a display) needs none of the desktop.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    namespace main_window = orvalis::main_window;
    namespace testing = orvalis::testing;
    testing::Desktop own;
    testing::WriteDesktop(own);
    own.bus = std::make_unique<testing::OwnSessionBus>();
    if (own.bus->Address().empty()) {
        std::fprintf(stderr, "no dbus-daemon\n");
        return 1;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", own.bus->Address().c_str(), 1);
    main_window::DeliverNotificationsToThisProcess();
    // The program's own application, registered on that bus as the program registers it.
    auto app = main_window::CreateProgramApplication();
    if (!app->register_application()) return 1;
    own.notices = std::make_unique<testing::NotificationServer>(own.bus->Address());
    testing::RunUntil([&] { return own.notices->Ready(); }, 10000);
    testing::desktop = &own;
    const int status = RUN_ALL_TESTS();
    testing::desktop = nullptr;
    own.notices.reset();
    return status;
}
