// The Download click runs no other event inside it: the connection's start goes on from the
// main loop. A reminder alarm that falls due as Download is pressed therefore opens (with its
// own modal loop) only after the click's handler has returned; the download manager, usable
// over the alarm, is cancelled by a real click on its Cancel and released by the main window
// while the alarm is open, and nothing touches it afterwards (the suite's sanitizer build
// catches any read of the freed window).
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <string>
#include <vector>

#include "windows/download_manager/download_manager_window.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/http_server_fixture.h"
#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "tests/windows/download_manager/download_folder_env.h"
#include "tests/support/stand_in_browser.h"
// Xlib last: its macros clash with the toolkit's and the test framework's names.
#include "support/pointer_click.h"

ORVALIS_GTK_TEST_ENVIRONMENT();
ORVALIS_TEST_DOWNLOAD_FOLDER();

namespace orvalis::testing {
namespace {

bool ClickMiddle(Gtk::Widget& widget) {
    return ClickAt(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2);
}

// A shown modal window other than `except`: the alarm.
Gtk::Window* ShownModalWindow() {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
        if (w->get_visible() && w->get_modal()) return w;
    return nullptr;
}

struct Sequence {
    std::vector<std::string> steps;
    main_window::MainWindow* main = nullptr;
    download_manager::DownloadManagerWindow* manager = nullptr;
    GtkWidget* fetchButton = nullptr;
    gulong hook = 0;
    bool alarmClosed = false;
};

// Runs inside the alarm's modal loop: the manager's Cancel is clicked, and once the main
// window has let the manager go, the alarm is closed.
gboolean InsideAlarm(gpointer data) {
    auto* s = static_cast<Sequence*>(data);
    Gtk::Window* alarm = ShownModalWindow();
    if (!alarm) return G_SOURCE_CONTINUE;
    if (s->manager) {
        s->steps.push_back("alarm open");
        ClickMiddle(s->manager->cancelButton_);
        s->manager = nullptr;  // from here on it may be freed at any pass of the loop
        return G_SOURCE_CONTINUE;
    }
    if (s->main->OpenDownloadManager()) return G_SOURCE_CONTINUE;
    s->steps.push_back("manager closed");
    alarm->close();
    return G_SOURCE_REMOVE;
}

// The reminder's tick that falls due: the alarm, modal, from inside this callback.
gboolean AlarmDue(gpointer data) {
    auto* s = static_cast<Sequence*>(data);
    s->steps.push_back("alarm due");
    g_timeout_add(20, &InsideAlarm, s);
    s->main->reminder_.Tick();
    s->steps.push_back("alarm closed");
    s->alarmClosed = true;
    return G_SOURCE_REMOVE;
}

// Runs as "clicked" is emitted on Download, before the window's handler: the alarm becomes
// due now, so a handler that ran the main loop would open it inside the click.
gboolean OnClicked(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
    auto* s = static_cast<Sequence*>(data);
    if (g_value_get_object(&params[0]) != s->fetchButton) return TRUE;
    g_idle_add_full(G_PRIORITY_HIGH, &AlarmDue, s, nullptr);
    return TRUE;
}

TEST(DownloadClick, TheHandlerReturnsBeforeADueAlarmOpensAndCancellingOverTheAlarmIsSafe) {
    HttpServerFixture server;
    TempFolder files;
    files.Write("Moja.ini", "http://127.0.0.1/\r\nTrue\r\n 1 \r\n");
    files.Write("Extenzije.ini", "bin\r\n");
    auto stand = std::make_unique<StandInBrowser>();
    StandInBrowser* browser = stand.get();
    main_window::MainWindow main(main_window::StartupContext{files.Path(), ""}, std::move(stand));
    main.show();
    main.reminder_.minutesLeft = 1;
    main.reminder_.alarmText = "Tea";

    // The hand-off shows the manager not modal, as a link to a listed file does.
    browser->events->OnBeforeNavigate2(server.Url("/huge.bin"));
    download_manager::DownloadManagerWindow* manager = main.OpenDownloadManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(RunUntil([&] { return manager->get_mapped() && manager->downloadButton_.get_allocated_width() > 1; }));

    Sequence s;
    s.main = &main;
    s.manager = manager;
    s.fetchButton = GTK_WIDGET(manager->downloadButton_.gobj());
    s.hook = g_signal_add_emission_hook(g_signal_lookup("clicked", GTK_TYPE_BUTTON), 0, &OnClicked, &s, nullptr);
    manager->downloadButton_.signal_clicked().connect([&s] { s.steps.push_back("download handler returned"); }, true);

    ASSERT_TRUE(ClickMiddle(manager->downloadButton_));
    ASSERT_TRUE(RunUntil([&] { return s.alarmClosed; }, 30000));
    g_signal_remove_emission_hook(g_signal_lookup("clicked", GTK_TYPE_BUTTON), s.hook);
    DrainMainLoop();

    EXPECT_EQ(s.steps, (std::vector<std::string>{"download handler returned", "alarm due", "alarm open",
                                                 "manager closed", "alarm closed"}));
    EXPECT_EQ(main.OpenDownloadManager(), nullptr);
    EXPECT_FALSE(main.reminder_.timer.Enabled());
    main.close();
    DrainMainLoop();
    Downloads().Empty();
}

}  // namespace
}  // namespace orvalis::testing
