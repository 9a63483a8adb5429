// The program itself (a copy of the real executable in a program folder of its own) and what
// its web engine does with pages: each page runs in the engine's sandbox, which hides the
// user's files from it while pages from 127.0.0.1 and local files under the home folder still
// show; where no namespace can be made the program runs pages without it; and the cookies a
// site stores with an expiry are sent again after the program has been closed and started anew,
// while session cookies end with the program. An accessibility bus that no longer answers (named
// by AT_SPI_BUS_ADDRESS or by the display's root window) leaves the program running and its
// pages shown, sandboxed. Each run has a display of its own, so what one run leaves on a
// display (a session bus started for it, the accessibility bus's address) never meets another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "web/accessibility_bus.h"
#include "web/session_bus.h"
#include "web/web_engine.h"
#include "support/child_process.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/one_pixel_gif.h"
#include "support/own_display.h"
#include "support/process_tree.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "support/window_close.h"

// Last: Xlib defines macros (Status, None, Bool) that must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace orvalis::testing {
namespace {

namespace fs = std::filesystem;

// A fresh folder outside the temporary folder (for a home folder: the sandbox puts an empty
// folder of its own over the temporary one, which would hide a file there whatever else it did).
TempFolder OutsideTheTemporaryFolder() {
    struct Restore {
        std::optional<std::string> value;
        ~Restore() {
            if (value)
                ::setenv("TMPDIR", value->c_str(), 1);
            else
                ::unsetenv("TMPDIR");
        }
    } restore;
    if (const char* old = std::getenv("TMPDIR")) restore.value = old;
    ::setenv("TMPDIR", ORVALIS_TEST_SCRATCH, 1);
    return TempFolder();
}

// A program folder of its own holding a copy of the real program (it keeps its settings, the
// cookie database among them, beside itself), and a fresh home folder for the user.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display_.Name().empty()) << "no display of its own (Xvfb)";
        fs::copy_file(std::string(ORVALIS_PROGRAM_DIR) + "/Orvalis", program_.File("Orvalis"));
        ::chmod(program_.File("Orvalis").c_str(), 0755);
        MakeHome(home_.Path());
    }
    // The user's home folder at `path`, with the folders a desktop session has in it.
    void MakeHome(const std::string& path) {
        homePath_ = path;
        for (const char* sub : {".config", ".cache", ".local/share"}) fs::create_directories(homePath_ + "/" + sub);
    }
    void TearDown() override {
        if (pid_ > 0) StopSession(pid_);
        if (HasFailure()) std::cerr << "program output:\n" << program_.Read("run.log");
    }

    // Starts the program with `address` as its command line, in `prefix` (a command that
    // runs the rest of the line, or nothing), on the test's own display, with `settings`
    // (NAME=VALUE) added to its environment. No accessibility bus address is passed on unless
    // the test gives one; the runtime folder is a short one of the test's own, as a desktop
    // session's is, unless the test takes it away.
    void Start(const std::string& address, std::vector<std::string> prefix = {}, std::vector<std::string> settings = {}) {
        std::vector<std::string> argv = std::move(prefix);
        for (const char* a : {"env", "-u", web::kBusAddressVariable, "-u", "XDG_RUNTIME_DIR"}) argv.emplace_back(a);
        if (runtime_) argv.push_back("XDG_RUNTIME_DIR=" + *runtime_);
        for (const std::string& a : {"DISPLAY=" + display_.Name(), "HOME=" + homePath_, "XDG_CONFIG_HOME=" + homePath_ + "/.config",
                                     "XDG_CACHE_HOME=" + homePath_ + "/.cache", "XDG_DATA_HOME=" + homePath_ + "/.local/share"})
            argv.push_back(a);
        for (std::string& s : settings) argv.push_back(std::move(s));
        argv.push_back(program_.File("Orvalis"));
        argv.push_back(address);
        pid_ = StartInSession(argv, program_.File("run.log"));
        ASSERT_GT(pid_, 0);
    }
    // Closes the program's window as its close box does and waits for the program's end.
    void Close() {
        ASSERT_TRUE(RunUntil([&] { return CloseWindowsOf(pid_, display_.Name()) > 0; }, 30000)) << "no window of the program";
        int status = 0;
        bool ended = RunUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 30000);
        if (!ended) StopSession(pid_);
        pid_ = -1;
        ASSERT_TRUE(ended) << "the program did not end when its window closed";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    bool Asked(const std::string& target) {
        auto r = server_.Requests();
        return std::find(r.begin(), r.end(), target) != r.end();
    }
    // Serves a page at `path` that shows a picture from the server, `picture`.
    void ServePageWithPicture(const std::string& path, const std::string& picture) {
        server_.Serve(path, HttpResource::Page("<html><body><p>" + path + "</p><img src=\"" + picture + "\"></body></html>"));
        server_.Serve(picture, HttpResource::Of("image/gif", kGif));
    }
    // A local page in the home folder that shows a picture from the server and then opens the
    // server's page `next` (a page shown from 127.0.0.1 after a local one).
    std::string LocalPage(const std::string& picture, const std::string& next) {
        fs::create_directories(home_.File("pages"));
        home_.Write("pages/local.html", "<html><body><p>local</p><img src=\"" + server_.Url(picture) +
                                            "\" onload=\"location.href='" + server_.Url(next) + "'\"></body></html>");
        server_.Serve(picture, HttpResource::Of("image/gif", kGif));
        return home_.File("pages/local.html");
    }
    // The program's web processes, once the pages have been shown.
    std::vector<pid_t> WebProcesses() {
        std::vector<pid_t> found;
        RunUntil([&] { return !(found = DescendantsNamed(pid_, "WebKitWebProcess")).empty(); }, 10000);
        return found;
    }

    // With a page from the server shown: the program runs, its pages in the sandbox, and it
    // has said (on standard error) `said`.
    void ExpectPagesShownSandboxedSaying(const std::string& said) {
        ASSERT_TRUE(RunUntil([&] { return Asked("/page.gif"); }, 60000)) << "page not shown";
        std::vector<pid_t> web = WebProcesses();
        ASSERT_FALSE(web.empty()) << "no web process";
        for (pid_t p : web) EXPECT_NE(NamespaceOf(p, "mnt"), NamespaceOf(pid_, "mnt")) << "web process " << p;
        EXPECT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the program has ended";
        EXPECT_NE(program_.Read("run.log").find(said), std::string::npos);
        Close();
    }
    // ... and said why a bus is not used.
    void ExpectPagesShownSandboxedWithoutTheBus() { ExpectPagesShownSandboxedSaying("does not answer"); }
    // An address as the accessibility bus's launcher writes it, whose socket has gone with its
    // folder (a home folder removed, a runtime folder cleaned).
    std::string GoneBus() { return "unix:path=" + home_.File(".cache/gone/at-spi/bus_0") + ",guid=0123456789abcdef0123456789abcdef"; }

    OwnDisplay display_;
    LoopbackHttpServer server_;
    TempFolder program_;
    TempFolder home_ = OutsideTheTemporaryFolder();
    std::string homePath_;
    TempFolder runtimeFolder_;
    std::optional<std::string> runtime_ = runtimeFolder_.Path();
    pid_t pid_ = -1;
};

TEST_F(ProgramRun, PagesRunSandboxedAndCannotSeeTheUsersFilesWhileLocalAndLoopbackPagesShow) {
    fs::create_directories(home_.File(".ssh"));
    home_.Write(".ssh/id_ed25519", "PRIVATE KEY");
    ::chmod(home_.File(".ssh/id_ed25519").c_str(), 0600);
    ServePageWithPicture("/page.html", "/page.gif");
    Start(LocalPage("/local.gif", "/page.html"));

    // The local file from the home folder shows (it asks for its picture, and the picture's
    // load runs its script), then the page from 127.0.0.1 shows with its own picture.
    ASSERT_TRUE(RunUntil([&] { return Asked("/page.gif"); }, 60000)) << "pages not shown";
    EXPECT_TRUE(Asked("/local.gif"));

    std::vector<pid_t> web = WebProcesses();
    ASSERT_FALSE(web.empty()) << "no web process";
    for (pid_t p : web) {
        SCOPED_TRACE("web process " + std::to_string(p));
        EXPECT_NE(NamespaceOf(p, "mnt"), NamespaceOf(pid_, "mnt")) << "not in a mount namespace of its own";
        EXPECT_NE(NamespaceOf(p, "net"), NamespaceOf(pid_, "net")) << "not in a network namespace of its own";
        // It sees the system (the view through /proc works), but not the user's files.
        EXPECT_TRUE(SeenBy(p, "/usr/lib"));
        EXPECT_FALSE(SeenBy(p, home_.File(".ssh/id_ed25519")));
        EXPECT_FALSE(SeenBy(p, home_.File("pages/local.html")));
        EXPECT_FALSE(SeenBy(p, program_.File("Orvalis")));
    }
    EXPECT_TRUE(fs::exists(home_.File(".ssh/id_ed25519")));  // the program itself does see it
    Close();
}

TEST_F(ProgramRun, WhereNoNamespaceCanBeMadePagesRunUnsandboxedAndStillShow) {
    // A user namespace that may make no mount namespace, as on a kernel without unprivileged
    // user namespaces or in a container that forbids them.
    CommandResult can = RunCommand({"unshare", "--user", "--map-root-user", "true"});
    if (can.exitStatus != 0) GTEST_SKIP() << "no user namespace can be made here: " << can.err;
    ServePageWithPicture("/page.html", "/page.gif");
    Start(LocalPage("/local.gif", "/page.html"),
          {"unshare", "--user", "--map-root-user", "sh", "-c",
           "echo 0 > /proc/sys/user/max_mnt_namespaces && exec \"$@\"", "limited"});

    ASSERT_TRUE(RunUntil([&] { return Asked("/page.gif"); }, 60000)) << "pages not shown";
    EXPECT_TRUE(Asked("/local.gif"));
    std::vector<pid_t> web = WebProcesses();
    ASSERT_FALSE(web.empty()) << "no web process";
    for (pid_t p : web) EXPECT_EQ(NamespaceOf(p, "mnt"), NamespaceOf(pid_, "mnt")) << "web process " << p;
    Close();
}

TEST_F(ProgramRun, CookiesWithAnExpiryOutliveTheProgramAndSessionCookiesDoNot) {
    server_.Serve("/login.html",
                  {"text/html; charset=utf-8", "<html><body><p>signed in</p><img src=\"/after.gif\"></body></html>", 200,
                   "Set-Cookie: kept=1; Max-Age=86400; Path=/\r\nSet-Cookie: session=2; Path=/\r\n", ""});
    server_.Serve("/after.gif", HttpResource::Of("image/gif", kGif));
    server_.Serve("/again.html", HttpResource::Page("<html><body>again</body></html>"));

    Start(server_.Url("/login.html"));
    // The picture's request carries both: the engine has taken them.
    ASSERT_TRUE(RunUntil([&] { return Asked("/after.gif"); }, 60000)) << "page not shown";
    std::vector<std::string> sent = server_.CookiesSent("/after.gif");
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back().find("kept=1"), std::string::npos) << sent.back();
    EXPECT_NE(sent.back().find("session=2"), std::string::npos) << sent.back();
    Close();

    // Kept with the settings, private to the user.
    struct stat st {};
    ASSERT_EQ(::stat(program_.File(web::kCookieFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    Start(server_.Url("/again.html"));
    ASSERT_TRUE(RunUntil([&] { return Asked("/again.html"); }, 60000)) << "page not shown after the restart";
    sent = server_.CookiesSent("/again.html");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "kept=1");
    Close();
}

TEST_F(ProgramRun, AnAccessibilityBusAddressThatDoesNotAnswerLeavesPagesShownAndSandboxed) {
    ServePageWithPicture("/page.html", "/page.gif");
    Start(server_.Url("/page.html"), {}, {std::string(web::kBusAddressVariable) + "=" + GoneBus()});
    ExpectPagesShownSandboxedWithoutTheBus();
}

TEST_F(ProgramRun, AnAccessibilityBusOnTheRootWindowThatDoesNotAnswerLeavesPagesShownAndSandboxed) {
    // Left behind on the display, as by a bus that has ended (on this test's own display).
    Display* display = XOpenDisplay(display_.Name().c_str());
    ASSERT_NE(display, nullptr);
    const std::string bus = GoneBus();
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, web::kBusRootProperty, False), XA_STRING,
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(bus.data()), static_cast<int>(bus.size()));
    XCloseDisplay(display);

    ServePageWithPicture("/page.html", "/page.gif");
    Start(server_.Url("/page.html"));
    ExpectPagesShownSandboxedWithoutTheBus();
}

// A container's or a console's login has no runtime folder, and GLib's stand-in, the cache
// folder, lies deep enough here that the engine's sockets would not fit a socket's name.
TEST_F(ProgramRun, WithoutARuntimeFolderADeepHomeFolderStillShowsPagesSandboxed) {
    MakeHome(home_.File(std::string(90, 'h')));
    runtime_.reset();
    ServePageWithPicture("/page.html", "/page.gif");
    Start(server_.Url("/page.html"));
    ExpectPagesShownSandboxedSaying("too long for the web engine's sockets");
}

// A session that ended (or a remote one) leaves its bus's address behind.
TEST_F(ProgramRun, ASessionBusAddressThatDoesNotAnswerLeavesPagesShownAndSandboxed) {
    ServePageWithPicture("/page.html", "/page.gif");
    Start(server_.Url("/page.html"), {}, {std::string(web::kSessionBusVariable) + "=" + GoneBus()});
    ExpectPagesShownSandboxedWithoutTheBus();
}

}  // namespace
}  // namespace orvalis::testing
