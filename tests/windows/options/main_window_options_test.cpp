// The options window opened from the main window's toolbar: the clock panel's mode shown in
// it and back, "Delete all" against the real address box and shutdown, a read-only program
// folder, and the focus given back to the browser.
#include <gtest/gtest.h>

#include <functional>

#include "windows/options/options_window.h"
#include "options_fixture.h"
#include "support/gtk_environment.h"
#include "support/read_only_folder.h"
#include "tests/windows/main_window/window_fixture.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using options::OptionsWindow;

OptionsWindow* ShownOptionsWindow() {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
        if (auto* f = dynamic_cast<OptionsWindow*>(w); f && f->get_mapped()) return f;
    return nullptr;
}

// Presses the Options button; `user` plays the user in the modal window once it is on the
// screen. Returns false when the window never came (or never closed: it is then cancelled).
bool WithOptionsWindow(WindowUnderTest& t, const std::function<void(OptionsWindow&)>& user) {
    bool seen = false;
    auto poll = Glib::signal_timeout().connect(
        [&] {
            OptionsWindow* f = ShownOptionsWindow();
            if (!f) return true;
            seen = true;
            user(*f);
            // A user who left it open: cancel, so the test ends.
            if (f->get_visible()) Glib::signal_timeout().connect_once([f] { f->cancelButton_.clicked(); }, 3000);
            return false;
        },
        20);
    // The click returns at once; the window opens from the main loop and is modal there.
    t.window->optionsButton_.clicked();
    bool closed = RunUntil([&] { return seen && !ShownOptionsWindow(); }, 20000);
    poll.disconnect();
    return seen && closed;
}

constexpr char kMojaDate[] = "http://my/\r\nFalse\r\n 1 \r\n";

TEST(OptionsFromMainWindow, TheDateModeRoundTrip) {
    XdgSandbox xdg;
    WindowUnderTest t(ProgramFiles{{"Moja.ini", kMojaDate}});
    t.Show();
    ASSERT_EQ(t.window->ClockStyle(), desktop::kPanelDate);

    // Date shown: the window opens with "Show date"; OK keeps the date and writes False.
    t.browser->calls.clear();
    bool datum = false;
    ASSERT_TRUE(WithOptionsWindow(t, [&](OptionsWindow& f) {
        datum = f.dateOption_.get_active();
        f.okButton_.clicked();
    }));
    EXPECT_TRUE(datum);
    EXPECT_EQ(t.window->ClockStyle(), desktop::kPanelDate);
    EXPECT_EQ(t.folder.Read("Moja.ini"), kMojaDate);
    ASSERT_FALSE(t.browser->calls.empty());
    EXPECT_EQ(t.browser->calls.back(), "SetFocus");  // the focus goes back to the browser

    // Switched to the time.
    ASSERT_TRUE(WithOptionsWindow(t, [&](OptionsWindow& f) {
        f.watchOption_.clicked();
        f.okButton_.clicked();
    }));
    EXPECT_EQ(t.window->ClockStyle(), desktop::kPanelTime);
    EXPECT_EQ(t.folder.Read("Moja.ini"), "http://my/\r\nTrue\r\n 1 \r\n");

    // With the time shown, "Show watch" whatever line 2 says.
    t.folder.Write("Moja.ini", kMojaDate);
    bool sat = false;
    ASSERT_TRUE(WithOptionsWindow(t, [&](OptionsWindow& f) {
        sat = f.watchOption_.get_active();
        f.cancelButton_.clicked();
    }));
    EXPECT_TRUE(sat);
    EXPECT_EQ(t.window->ClockStyle(), desktop::kPanelTime);
    EXPECT_EQ(t.folder.Read("Moja.ini"), kMojaDate);  // Cancel wrote nothing
}

TEST(OptionsFromMainWindow, DeleteAllEmptiesTheListAtOnceAndShutdownWritesTheListOfThatMoment) {
    XdgSandbox xdg;
    WindowUnderTest t(ProgramFiles{{"Moja.ini", kMojaDate}, {"Extenzije.ini", "zip\r\n"}, {"CfgIE.ini", "A\r\nB\r\n"}});
    t.Show();
    ASSERT_EQ(t.window->History().Entries(), (std::vector<std::string>{"B", "A"}));
    std::vector<std::string> listDuring;
    ASSERT_TRUE(WithOptionsWindow(t, [&](OptionsWindow& f) {
        f.deleteAllBox_.clicked();
        f.okButton_.clicked();
        ASSERT_NE(f.Question(), nullptr);  // asked first
        EXPECT_EQ(t.window->History().Entries().size(), 2u);
        ASSERT_TRUE(ShowActive(*f.Question()));
        Click(*f.Question()->deleteButton_);
        listDuring = t.window->History().Entries();  // at once, while the window closes
    }));
    EXPECT_TRUE(listDuring.empty());
    EXPECT_TRUE(t.window->History().Entries().empty());
    EXPECT_EQ(t.folder.Read("CfgIE.ini"), "");

    t.window->SetAddressText("http://after/");
    t.window->Open();
    ASSERT_TRUE(t.Close());
    EXPECT_EQ(t.folder.Read("CfgIE.ini"), "http://after/\r\n");
}

TEST(OptionsFromMainWindow, AReadOnlyProgramFolderLeavesTheMainWindowUntouched) {
    XdgSandbox xdg;
    WindowUnderTest t(ProgramFiles{{"Moja.ini", kMojaDate}, {"Extenzije.ini", "zip\r\n"}, {"CfgIE.ini", "A\r\n"}});
    t.Show();
    ASSERT_TRUE(t.window->DownloadSwitch());
    bool openAfterOk = false;
    {
        ReadOnlyFolder readOnly(t.folder.Path());
        ASSERT_TRUE(readOnly.Effective());
        ASSERT_TRUE(WithOptionsWindow(t, [&](OptionsWindow& f) {
            f.watchOption_.clicked();
            f.downloaderBox_.clicked();
            f.deleteAllBox_.clicked();
            f.okButton_.clicked();
            if (f.Question()) Click(*f.Question()->deleteButton_);
            openAfterOk = f.get_visible() && !f.Closed();
            f.cancelButton_.clicked();
        }));
    }
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(t.folder.Read("Moja.ini"), kMojaDate);
    EXPECT_EQ(t.window->ClockStyle(), desktop::kPanelDate);
    EXPECT_TRUE(t.window->DownloadSwitch());
    EXPECT_EQ(t.window->History().Entries(), std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace orvalis::testing
