// The download manager window on its own (a stand-in main window), with the real download
// engine against nginx and SOCKS5 proxies on 127.0.0.1, driven through its controls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "engine/failure_codes.h"
#include "engine/partial_download.h"
#include "engine/url_parse.h"
#include "windows/download_manager/download_figures.h"
#include "windows/download_manager/download_manager_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/http_server_fixture.h"
#include "support/main_loop_wait.h"
#include "support/proxy_servers.h"
#include "support/python_file_server.h"
#include "support/scripted_peer.h"
#include "support/wait_drawn.h"
#include "support/screenshot.h"
#include "support/stand_in_host.h"
#include "support/suite_server.h"
#include "support/temp_folder.h"
#include "support/tls_server_fixture.h"
#include "tests/windows/download_manager/download_folder_env.h"

ORVALIS_GTK_TEST_ENVIRONMENT();
ORVALIS_TEST_DOWNLOAD_FOLDER();

namespace orvalis::testing {
namespace {

using download_manager::DownloadManagerWindow;

// The tooltip window GTK shows on the display, once it is mapped; nullptr while none is.
Gtk::Window* ShownTooltip() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (std::string(G_OBJECT_TYPE_NAME(window->gobj())) == "GtkTooltipWindow" && window->get_mapped()) return window;
    return nullptr;
}

// The pointer warped over the middle of `widget` and left there until its tooltip is shown and
// drawn, for a screenshot of what a person hovering there sees.
void HoverForTooltip(Gtk::Widget& widget) {
    Gtk::Widget* top = widget.get_toplevel();
    int tx = 0, ty = 0, ox = 0, oy = 0;
    if (!top->get_window() ||
        !widget.translate_coordinates(*top, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, tx, ty))
        return;
    gdk_window_get_origin(top->get_window()->gobj(), &ox, &oy);
    gdk_device_warp(detail::Pointer(), gdk_screen_get_default(), ox + tx, oy + ty);
    ASSERT_TRUE(RunUntil([] { return ShownTooltip() != nullptr; }, 10000)) << "no tooltip came";
    ASSERT_TRUE(WaitUntilDrawn(*ShownTooltip()));
}

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// Whether a file descriptor of this process refers to `path`.
bool HeldOpen(const std::string& path) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code gone;
        if (std::filesystem::read_symlink(fd.path(), gone) == path) return true;
    }
    return false;
}

class DownloaderWindow : public SuiteServer<HttpServerFixture> {
protected:
    void TearDown() override {
        window_.reset();
        DrainMainLoop();
        Downloads().Empty();
    }

    // Opens the window with `address` in the main window's address box, shown not modal.
    void Open(const std::string& address, int idleLimitSeconds = download_manager::kIdleLimitSeconds) {
        host_.address = address;
        window_ = std::make_unique<DownloadManagerWindow>(host_, idleLimitSeconds);
        window_->statusLabel_.property_label().signal_changed().connect(
            [this] { statuses_.push_back(window_->statusLabel_.get_text()); });
        window_->ShowModeless();
        ASSERT_TRUE(RunUntil([&] { return window_->get_mapped(); }));
    }
    // Download pressed, then the main loop runs until the download has ended.
    bool DownloadAndWait(int timeoutMs = 30000) {
        window_->downloadButton_.clicked();
        return RunUntil([&] { return Ended(); }, timeoutMs);
    }
    // Download pressed again in the same window: the main loop runs until this download has
    // shown its first state and ended (the previous one's end is on show until then).
    bool DownloadAgainAndWait() {
        statuses_.clear();
        window_->downloadButton_.clicked();
        return RunUntil([&] { return statuses_.size() >= 2 && Ended(); }, 30000);
    }
    bool Ended() {
        return window_->statusLabel_.get_text() == download_manager::kDoneText ||
               (window_->statusLabel_.get_text() == download_manager::kFailedText &&
                !window_->connection->IsConnected());
    }
    std::string Progress() { return window_->progressLabel_.get_text(); }
    std::string StatusTooltip() {
        return window_->statusLabel_.get_has_tooltip() ? window_->statusLabel_.get_tooltip_text() : "";
    }

    StandInHost host_{TempFolderPath()};
    std::unique_ptr<DownloadManagerWindow> window_;
    std::vector<std::string> statuses_;

private:
    static std::string TempFolderPath() {
        static TempFolder folder;
        return folder.Path();
    }
};

TEST_F(DownloaderWindow, LoadsWithTheAddressAndItsProposedFileName) {
    Open(server_->Url("/files/setup.exe"));
    EXPECT_EQ(window_->get_title(), "Download manager");
    EXPECT_EQ(window_->urlEntry_.get_text(), server_->Url("/files/setup.exe"));
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().Path() + "setup.exe");
    EXPECT_EQ(window_->urlLabel_.get_text(), "Enter URL:");
    EXPECT_EQ(window_->progressLabel_.get_text(), "Downloaded 0 KB from 0 KB");
    EXPECT_EQ(window_->statusLabel_.get_text(), "Waiting....");
    EXPECT_EQ(window_->speedLabel_.get_text(), "0");
    EXPECT_EQ(window_->speedUnitLabel_.get_text(), "KB/s");
    EXPECT_EQ(window_->downloadButton_.get_label(), "Download");
    EXPECT_EQ(window_->cancelButton_.get_label(), "Cancel");
    EXPECT_EQ(window_->downloadButton_.get_tooltip_text(), "(OK)");
    EXPECT_EQ(window_->cancelButton_.get_tooltip_text(), "(Cancel)");
    EXPECT_EQ(window_->progressPicture_.Covered(), 0.0);
    EXPECT_FALSE(window_->speedTimer.Enabled());
    EXPECT_FALSE(window_->voiceTimer.Enabled());
    EXPECT_FALSE(window_->get_resizable());
    EXPECT_FALSE(window_->ShownModal());
    // Every control has a name a screen reader can speak.
    DownloadManagerWindow& w = *window_;
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{
             &w.urlLabel_, &w.urlEntry_, &w.saveInFrame_, &w.saveInBox_, &w.fileNameEntry_, &w.statusFrame_,
             &w.progressLabel_, &w.progressPicture_, &w.statusCaption_, &w.statusLabel_, &w.speedCaption_,
             &w.speedLabel_, &w.speedUnitLabel_, &w.downloadButton_, &w.cancelButton_})
        EXPECT_FALSE(std::string(control->get_accessible()->get_name()).empty()) << control->get_name();
    EXPECT_EQ(std::string(w.downloadButton_.get_accessible()->get_name()), "Download (OK)");
    EXPECT_EQ(std::string(w.urlEntry_.get_accessible()->get_name()), "Enter URL:");
}

TEST_F(DownloaderWindow, EveryChangeOfTheAddressProposesTheNameAnew) {
    Open("no slash");
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().Path());
    window_->urlEntry_.set_text("http://h/dir/");
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().Path() + "index.html");
    window_->urlEntry_.set_text("http://h/dir/a.zip");
    window_->fileNameEntry_.set_text("/somewhere/typed.zip");
    window_->urlEntry_.set_text("http://h/dir/a.zi");
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().Path() + "a.zi");
}

TEST_F(DownloaderWindow, ControlsSitAtTheirDesignPlaces) {
    Open("");
    DrainMainLoop();
    struct Case {
        Gtk::Widget* widget;
        int left, top, width, height;  // pixels in the window's client area
    };
    auto at = [&](Gtk::Widget& w) {
        int x = 0, y = 0;
        w.translate_coordinates(*window_->get_child(), 0, 0, x, y);
        return std::array<int, 4>{x, y, w.get_allocated_width(), w.get_allocated_height()};
    };
    for (Case c : {Case{&window_->urlLabel_, 8, 8, 178, 13},
                   {&window_->urlEntry_, 8, 24, 441, 19},
                   {&window_->saveInFrame_, 8, 48, 217, 97},
                   {&window_->fileNameEntry_, 48, 88, 161, 19},
                   {&window_->statusFrame_, 232, 48, 217, 137},
                   {&window_->progressLabel_, 240, 64, 201, 17},
                   {&window_->progressPicture_, 240, 88, 201, 17},
                   {&window_->statusLabel_, 288, 112, 153, 17},
                   {&window_->speedLabel_, 288, 144, 145, 17},
                   {&window_->speedUnitLabel_, 400, 144, 41, 17},
                   {&window_->downloadButton_, 8, 160, 97, 25},
                   {&window_->cancelButton_, 112, 160, 105, 25}})
        EXPECT_EQ(at(*c.widget), (std::array<int, 4>{c.left, c.top, c.width, c.height})) << c.widget->get_name();
    EXPECT_EQ(window_->get_child()->get_allocated_width(), 457);
    EXPECT_EQ(window_->get_child()->get_allocated_height(), 194);
}

TEST_F(DownloaderWindow, KnownLengthEndsWithTheFullFigureAFullBarAndSpeedZero) {
    Open(server_->Url("/small.bin"));
    ASSERT_TRUE(DownloadAndWait());
    EXPECT_EQ(Progress(), "Downloaded 146.48 KB from 146.48 KB");
    EXPECT_EQ(window_->progressPicture_.Covered(), 1.0);
    EXPECT_EQ(window_->statusLabel_.get_text(), "Uspjesno skinuto");
    EXPECT_EQ(window_->speedLabel_.get_text(), "0");
    EXPECT_FALSE(window_->speedTimer.Enabled());
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Spojen", "Uspjesno skinuto"}));
    EXPECT_EQ(Downloads().Folder().Read("small.bin"), server_->FileBytes("small.bin"));
    EXPECT_EQ(StatusTooltip(), "");
}

TEST_F(DownloaderWindow, UnknownLengthShowsTheAmountAloneAndNoBar) {
    Open(server_->Url("/nolen/small.bin"));
    ASSERT_TRUE(DownloadAndWait());
    EXPECT_EQ(Progress(), "Downloaded 146.48 KB");
    EXPECT_EQ(window_->progressPicture_.Covered(), 0.0);
    EXPECT_EQ(window_->statusLabel_.get_text(), "Uspjesno skinuto");
    EXPECT_EQ(Downloads().Folder().Read("small.bin"), server_->FileBytes("small.bin"));
}

TEST_F(DownloaderWindow, ARefusedReplyStaysAFailureAndLeavesNoErrorPageBehind) {
    struct Case {
        const char* path;
        const char* status;
        bool userFile;  // a file of the user's has the name already
    };
    for (const Case& c : {Case{"/missing.zip", "HTTP 404 Not Found", false}, Case{"/broken.zip", "HTTP 500 Internal Server Error", false},
                          Case{"/missing.zip", "HTTP 404 Not Found", true}}) {
        const std::string name = std::string(c.path).substr(1);
        SCOPED_TRACE(name + (c.userFile ? " over a file of the user's" : ""));
        statuses_.clear();
        if (c.userFile) Downloads().Folder().Write(name, "the user's own");
        Open(server_->Url(c.path));
        // The error page is read to its end, which is where the success used to be claimed.
        ASSERT_TRUE(DownloadAndWait());
        DrainMainLoop();
        EXPECT_EQ(statuses_, (std::vector<std::string>{"Spojen", "Greska pri skidanju..."}));
        EXPECT_GT(window_->connection->ReceivedBytes(), 0);  // the page did arrive
        // Why, for whoever hovers over the state or asks a screen reader.
        const std::string why = engine::FailureToString(engine::kBadReply) + " (" + c.status + ")";
        EXPECT_EQ(StatusTooltip(), why);
        EXPECT_EQ(std::string(window_->statusLabel_.get_accessible()->get_description()), why);
        // The file this download made is gone; the user's file keeps its bytes.
        const std::string written = window_->LastFilename();
        EXPECT_FALSE(std::filesystem::exists(written)) << written;
        if (c.userFile) {
            EXPECT_NE(written, Downloads().File(name));
            EXPECT_EQ(Downloads().Folder().Read(name), "the user's own");
        }
        window_.reset();
        Downloads().Empty();
    }
}

// The error page of a refused reply is no part of the file: no amount, no total, no bar, and
// no speed once it has ended.
TEST_F(DownloaderWindow, ARefusedReplyMovesNoFigure) {
    Open(server_->Url("/missing.zip"));
    ASSERT_TRUE(DownloadAndWait());
    DrainMainLoop();
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kFailedText);
    EXPECT_EQ(Progress(), "Downloaded 0 KB");
    EXPECT_EQ(window_->progressPicture_.Covered(), 0.0);
    EXPECT_FALSE(window_->speedTimer.Enabled());
    EXPECT_EQ(window_->speedLabel_.get_text(), "0");
    Screenshot("downloader-refused-reply");
}

TEST_F(DownloaderWindow, AFolderAsSaveInFailsForWantOfAFileName) {
    // An address ending in "/" proposes the front page's name.
    Open(server_->Url("/"));
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().Path() + "index.html");
    window_->fileNameEntry_.set_text(Downloads().Path());
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return window_->statusLabel_.get_text() == download_manager::kFailedText; }));
    // The system's reason follows the failure's text.
    EXPECT_EQ(StatusTooltip(), engine::FailureToString(engine::kCannotCreateFile) + " (" + Downloads().Path() +
                                   ": Is a directory)");
    EXPECT_TRUE(window_->IsOpen());  // the window stays, ready for another try
}

TEST_F(DownloaderWindow, RefusedSchemeFailsAndTouchesNoFile) {
    Open("ftp://127.0.0.1/x.zip");
    Downloads().Folder().Write("x.zip", "mine");
    window_->downloadButton_.clicked();
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kFailedText);
    EXPECT_EQ(StatusTooltip(), engine::FailureToString(engine::kBadUrl) + " (" + engine::kUnfetchableUrlReason + ")");
    EXPECT_EQ(Downloads().Folder().Read("x.zip"), "mine");
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("x.zip"));
    // The same refusal after a redirect says that the server sent the download there.
    Open(server_->Url("/to-ftp"));
    window_->fileNameEntry_.set_text(Downloads().File("x.zip"));
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return window_->statusLabel_.get_text() == download_manager::kFailedText; }));
    EXPECT_EQ(StatusTooltip(), engine::FailureToString(engine::kBadUrl) + " (" + engine::kUnfetchableRedirectReason + ")");
    EXPECT_EQ(Downloads().Folder().Read("x.zip"), "mine");
}

TEST_F(DownloaderWindow, DownloadPressedAgainDuringADownloadContinuesItInTheSameFile) {
    Open(server_->Url("/huge.bin"));
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return window_->receivedKilobytes > 2000; }));
    window_->downloadButton_.clicked();
    // The first download was aborted (its failure shown for a moment), the second runs.
    ASSERT_TRUE(RunUntil([&] { return statuses_.size() >= 3; }));
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Spojen", "Greska pri skidanju...", "Spojen"}));
    // The abort's reason went with the new connection, which goes on where the first stopped.
    EXPECT_EQ(StatusTooltip().rfind("Resuming at ", 0), 0u) << StatusTooltip();
    const double before = window_->receivedKilobytes;
    ASSERT_TRUE(RunUntil([&] { return window_->receivedKilobytes != before; }));
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("huge.bin"));
    EXPECT_FALSE(Downloads().Folder().Exists("huge (1).bin"));
    EXPECT_EQ(window_->LastFilename(), Downloads().File("huge.bin"));
    window_->close();
}

TEST_F(DownloaderWindow, AfterAFailureTheFiguresAreThoseOfTheFailedTry) {
    // A download aborted by a new one that cannot connect: the new try's figures start from
    // nothing, and once it has failed the speed reads 0, since nothing arrives.
    Open(server_->Url("/huge.bin"));
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return window_->receivedKilobytes > 100; }));
    window_->urlEntry_.set_text("http://127.0.0.1:" + std::to_string(PickFreeLoopbackPort()) + "/x.bin");
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] {
        return window_->statusLabel_.get_text() == download_manager::kFailedText && !window_->connection->IsConnected();
    }));
    EXPECT_FALSE(window_->speedTimer.Enabled());
    EXPECT_EQ(window_->speedLabel_.get_text(), "0");
    EXPECT_EQ(Progress(), "Downloaded 0 KB");
    EXPECT_EQ(window_->progressPicture_.Covered(), 0.0);
}

// The widest progress texts fit the design's label whole: nothing is cut off.
TEST_F(DownloaderWindow, TheWidestFiguresFitTheirLabel) {
    Open("");
    ASSERT_TRUE(RunUntil([&] { return window_->progressLabel_.get_allocated_width() > 1; }));
    constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    for (int64_t n : {1000 * kKB - 1, 1000 * kMB - 1, 1000 * kGB - 1, 1023 * kGB * kKB}) {
        const std::string text = download_manager::ProgressText(n, n);
        window_->progressLabel_.set_text(text);
        DrainMainLoop();
        // The text's own width in the label's font, uncut.
        int width = 0, height = 0;
        window_->progressLabel_.create_pango_layout(text)->get_pixel_size(width, height);
        EXPECT_FALSE(window_->progressLabel_.get_layout()->is_ellipsized()) << text;
        EXPECT_LE(width, window_->progressLabel_.get_allocated_width()) << text << ": " << width << " pixels";
    }
}

// The speed stands from the first tick of the speed timer, not after a group of four.
TEST_F(DownloaderWindow, TheSpeedShowsFromTheFirstSecond) {
    Open(server_->Url("/slow/medium.bin"));
    int ticks = 0;
    window_->speedTimer.SignalTick().connect([&] { ++ticks; });
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return ticks >= 1; }, 5000));
    DrainMainLoop();
    EXPECT_NE(window_->speedLabel_.get_text(), "0");
    EXPECT_GT(std::stod(window_->speedLabel_.get_text()), 1.0);
    window_->close();
}

TEST_F(DownloaderWindow, ClosingDuringADownloadStopsItAndKeepsThePartialFile) {
    Open(server_->Url("/huge.bin"));
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return window_->receivedKilobytes > 100; }));
    bool closed = false;
    window_->SignalClosed().connect([&] { closed = true; });
    window_->close();  // as the close box does
    ASSERT_TRUE(RunUntil([&] { return closed; }));
    EXPECT_FALSE(window_->IsOpen());
    EXPECT_FALSE(window_->get_visible());
    EXPECT_EQ(window_->connection, nullptr);
    EXPECT_EQ(std::count(statuses_.begin(), statuses_.end(), download_manager::kFailedText), 0);
    // What was written waits beside the name, never under it.
    const int64_t kept = FileSize(Downloads().File("huge.bin.part"));
    EXPECT_GT(kept, 100 * 1024);
    EXPECT_LT(kept, HttpServerFixture::kHugeSize);
    EXPECT_FALSE(Downloads().Folder().Exists("huge.bin"));
    // Nothing writes to it any more: no descriptor of this process holds it.
    DrainMainLoop();
    EXPECT_FALSE(HeldOpen(Downloads().File("huge.bin.part")));
    EXPECT_EQ(FileSize(Downloads().File("huge.bin.part")), kept);
}

TEST_F(DownloaderWindow, AnExistingFileIsNotReplaced) {
    Downloads().Folder().Write("small.bin", "the user's own");
    Downloads().Folder().Write("small (1).bin", "also the user's");
    Open(server_->Url("/small.bin"));
    ASSERT_TRUE(DownloadAndWait());
    EXPECT_EQ(window_->statusLabel_.get_text(), "Uspjesno skinuto");
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("small (2).bin"));
    EXPECT_EQ(Downloads().Folder().Read("small.bin"), "the user's own");
    EXPECT_EQ(Downloads().Folder().Read("small (1).bin"), "also the user's");
    EXPECT_EQ(Downloads().Folder().Read("small (2).bin"), server_->FileBytes("small.bin"));
    // The window's own file is written anew by the next Download.
    ASSERT_TRUE(DownloadAndWait());
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("small (2).bin"));
    EXPECT_FALSE(Downloads().Folder().Exists("small (3).bin"));
    EXPECT_EQ(Downloads().Folder().Read("small (2).bin"), server_->FileBytes("small.bin"));
}

class DownloaderResume : public DownloaderWindow {
protected:
    // Download pressed, Cancel once the file holds more than `atLeast` bytes; gives what the
    // file holds then.
    int64_t DownloadAndCancel(const std::string& url, const std::string& name, int64_t atLeast) {
        Open(url);
        window_->downloadButton_.clicked();
        EXPECT_TRUE(RunUntil([&] { return FileSize(Downloads().File(name + ".part")) > atLeast; }));
        window_->cancelButton_.clicked();
        EXPECT_FALSE(window_->IsOpen());
        EXPECT_FALSE(Downloads().Folder().Exists(name));
        return FileSize(Downloads().File(name + ".part"));
    }
};

TEST_F(DownloaderResume, ACancelledDownloadGoesOnWhereItStopped) {
    const std::string bytes = TestBytes(160000, 61);
    server_->ServeFile("cancel.bin", bytes, 1700000000);
    const std::string url = server_->Url("/slow/cancel.bin");
    const int64_t kept = DownloadAndCancel(url, "cancel.bin", 40000);
    ASSERT_LT(kept, 160000);
    statuses_.clear();
    Open(url);
    ASSERT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("cancel.bin"));
    std::vector<int64_t> counts;
    window_->downloadButton_.clicked();
    EXPECT_EQ(StatusTooltip(), download_manager::ResumeText(kept));
    EXPECT_EQ(window_->statusLabel_.get_accessible()->get_description(), download_manager::ResumeText(kept));
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Spojen", "Uspjesno skinuto"}));
    EXPECT_TRUE(Downloads().Folder().Read("cancel.bin") == bytes);
    EXPECT_FALSE(Downloads().Folder().Exists("cancel (1).bin"));
    EXPECT_FALSE(Downloads().Folder().Exists(".cancel.bin.part.orvalis-partial"));
    EXPECT_FALSE(Downloads().Folder().Exists("cancel.bin.part"));
    EXPECT_EQ(Progress(), "Downloaded 156.25 KB from 156.25 KB");
    // Only the rest went over the wire.
    ASSERT_TRUE(RunUntil([&] { return server_->RangeLogLines("/slow/cancel.bin").size() == 2; }));
    const std::string second = server_->RangeLogLines("/slow/cancel.bin")[1];
    EXPECT_EQ(0u, second.find("/slow/cancel.bin 206 " + std::to_string(160000 - kept) + " \"bytes=" +
                              std::to_string(kept) + "-\" \"\\x22")) << second;
}

TEST_F(DownloaderResume, TheProgressCountsFromTheResumedOffset) {
    const std::string bytes = TestBytes(160000, 62);
    server_->ServeFile("offset.bin", bytes, 1700000000);
    const std::string url = server_->Url("/slow/offset.bin");
    const int64_t kept = DownloadAndCancel(url, "offset.bin", 40000);
    Open(url);
    std::vector<std::string> texts;
    window_->progressLabel_.property_label().signal_changed().connect(
        [&] { texts.push_back(window_->progressLabel_.get_text()); });
    window_->downloadButton_.clicked();
    EXPECT_EQ(window_->receivedKilobytes, download_manager::KilobyteFigure(kept));
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    ASSERT_FALSE(texts.empty());
    // The first figure shown is already beyond what the file held: nothing counts from zero.
    const double first = std::stod(texts.front().substr(std::string("Downloaded ").size()));
    EXPECT_GE(first, download_manager::KilobyteFigure(kept)) << texts.front();
    // The speed measures what arrives now, not the kilobytes the file already held.
    EXPECT_LT(window_->speed.speedSamples[0], download_manager::KilobyteFigure(kept));
    Screenshot("downloader-resumed");
}

TEST_F(DownloaderResume, AFileChangedOnTheServerComesBackWhole) {
    const std::string first = TestBytes(160000, 63);
    const std::string second = TestBytes(160000, 64);
    server_->ServeFile("changed.bin", first, 1700000000);
    const std::string url = server_->Url("/slow/changed.bin");
    DownloadAndCancel(url, "changed.bin", 40000);
    server_->ServeFile("changed.bin", second, 1700000200);
    Open(url);
    window_->downloadButton_.clicked();
    EXPECT_EQ(StatusTooltip().rfind("Resuming at ", 0), 0u);
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
    EXPECT_TRUE(Downloads().Folder().Read("changed.bin") == second);
    EXPECT_EQ(StatusTooltip(), "") << "the whole file came, nothing was resumed";
    EXPECT_EQ(Progress(), "Downloaded 156.25 KB from 156.25 KB");
}

TEST_F(DownloaderResume, AFileOfTheUsersOwnUnderThatNameIsKept) {
    struct Case {
        const char* usersFile;  // what the user wrote while the download was stopped
        bool resumed;
    };
    // Over the part itself (same name, same inode): not the download's any more. Under the
    // final name: the resumed download takes the next free name when it is whole.
    for (const Case& c : {Case{"mine.bin.part", false}, Case{"mine.bin", true}}) {
        SCOPED_TRACE(c.usersFile);
        const std::string bytes = TestBytes(160000, 65);
        server_->ServeFile("mine.bin", bytes, 1700000000);
        const std::string url = server_->Url("/slow/mine.bin");
        DownloadAndCancel(url, "mine.bin", 40000);
        Downloads().Folder().Write(c.usersFile, "the user's own notes");
        Open(url);
        window_->downloadButton_.clicked();
        EXPECT_EQ(StatusTooltip().rfind("Resuming at ", 0) == 0, c.resumed) << StatusTooltip();
        ASSERT_TRUE(RunUntil([&] { return Ended(); }));
        EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
        EXPECT_EQ(StatusTooltip(), "");
        EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("mine (1).bin"));
        EXPECT_EQ(Downloads().Folder().Read(c.usersFile), "the user's own notes");
        EXPECT_TRUE(Downloads().Folder().Read("mine (1).bin") == bytes);
        EXPECT_FALSE(Downloads().Folder().Exists("mine (1).bin.part"));
        window_.reset();
        Downloads().Empty();
    }
}

// ---------------------------------------------------------------- faults a new user met

TEST_F(DownloaderWindow, AnotherAddressGetsAFreeNameNotTheFinishedFile) {
    Open(server_->Url("/small.bin"));
    ASSERT_TRUE(DownloadAndWait());
    ASSERT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
    Downloads().Folder().Write("small.bin", "the first download, looked at by its user");
    // Another address with the same last segment: a name of its own, as in a fresh window.
    window_->urlEntry_.set_text(server_->Url("/nolen/small.bin"));
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("small.bin"));
    ASSERT_TRUE(DownloadAgainAndWait());
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("small (1).bin"));
    EXPECT_EQ(Downloads().Folder().Read("small.bin"), "the first download, looked at by its user");
    EXPECT_EQ(Downloads().Folder().Read("small (1).bin"), server_->FileBytes("small.bin"));
    // The same address again is a repeated download: the window's own file is written anew.
    ASSERT_TRUE(DownloadAgainAndWait());
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("small (1).bin"));
    EXPECT_FALSE(Downloads().Folder().Exists("small (2).bin"));
}

// Every way a download can fail before a byte of the body arrives, and Cancel: the name
// "small (1).bin" the window reserved beside the user's file goes again.
TEST_F(DownloaderWindow, AFailedDownloadLeavesNoReservedName) {
    ScriptedPeer silent({{ScriptedPeer::ReadRequest(), ScriptedPeer::WaitForClose(), ScriptedPeer::Close()},
                         {ScriptedPeer::ReadRequest(), ScriptedPeer::WaitForClose(), ScriptedPeer::Close()}});
    TlsServerFixture tls;
    struct Case {
        const char* name;
        std::string url;
        int32_t failure;  // -1: the window is closed by Cancel instead
        int idleLimit;
    };
    const int wait = download_manager::kIdleLimitSeconds;
    const Case cases[] = {
        {"refused port", "http://127.0.0.1:" + std::to_string(PickFreeLoopbackPort()) + "/small.bin",
         engine::kCannotConnectHost, wait},
        {"unknown host", "http://no-such-host.invalid/small.bin", engine::kCannotConnectHost, wait},
        {"untrusted certificate", tls.Url(TlsServerFixture::Site::Untrusted, "/small.bin"),
         engine::kSecureConnectionFailed, wait},
        {"no data", silent.Url("/small.bin"), engine::kClosedEarly, 1},
        {"cancelled", silent.Url("/small.bin"), -1, wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Downloads().Folder().Write("small.bin", "the user's own");
        Open(c.url, c.idleLimit);
        statuses_.clear();
        window_->downloadButton_.clicked();
        EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("small (1).bin"));
        if (c.failure >= 0) {
            ASSERT_TRUE(RunUntil([&] { return Ended(); }, 30000));
            EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kFailedText);
            EXPECT_EQ(StatusTooltip().rfind(engine::FailureToString(c.failure), 0), 0u) << StatusTooltip();
        } else {
            ASSERT_TRUE(RunUntil([&] { return !statuses_.empty(); }));
            window_->cancelButton_.clicked();
        }
        EXPECT_FALSE(Downloads().Folder().Exists("small (1).bin"));
        EXPECT_FALSE(Downloads().Folder().Exists("small (1).bin.part"));
        EXPECT_EQ(Downloads().Folder().Read("small.bin"), "the user's own");
        window_.reset();
        Downloads().Empty();
    }
}

TEST_F(DownloaderWindow, NoByteForTheIdleLimitIsAFailureThatSaysSo) {
    ScriptedPeer peer({{ScriptedPeer::ReadRequest(), ScriptedPeer::Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nsome"),
                        ScriptedPeer::WaitForClose(), ScriptedPeer::Close()}});
    Open(peer.Url("/stall.zip"), 2);
    const gint64 start = g_get_monotonic_time();
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return Ended(); }, 30000));
    EXPECT_GE(g_get_monotonic_time() - start, 1900000);
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Spojen", "Greska pri skidanju..."}));
    const std::string why = engine::FailureToString(engine::kClosedEarly) + " (No data for 2 seconds)";
    EXPECT_EQ(StatusTooltip(), why);
    EXPECT_EQ(std::string(window_->statusLabel_.get_accessible()->get_description()), why);
    // What arrived stays, as after any broken-off download, beside the name.
    EXPECT_EQ(Downloads().Folder().Read("stall.zip.part"), "some");
    EXPECT_FALSE(Downloads().Folder().Exists("stall.zip"));
    HoverForTooltip(window_->statusLabel_);
    Screenshot("downloader-idle-timeout");
}

TEST_F(DownloaderWindow, ABadAddressSaysWhyInTheToolTip) {
    for (const char* address : {"htp://bad/f.zip", "http://127.0.0.1:99999/f.zip", "plain words", "http:///f.zip"}) {
        SCOPED_TRACE(address);
        Open(address);
        window_->downloadButton_.clicked();
        EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kFailedText);
        // The words orvalis-get prints for the same address.
        EXPECT_EQ(StatusTooltip(), engine::FailureToString(engine::kBadUrl) + " (" + engine::kUnfetchableUrlReason + ")");
        window_.reset();
    }
}

TEST_F(DownloaderWindow, DownloadAgainNeverShowsANegativeSpeed) {
    // The first download is still running when its first figure shows (loopback carries the
    // whole unlimited file before the fourth sample on a fast machine); the second gets four
    // bytes and then nothing, so every speed sample measured against the first download's
    // amount would be negative.
    ScriptedPeer peer({{ScriptedPeer::ReadRequest(), ScriptedPeer::Send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nsome"),
                        ScriptedPeer::WaitForClose(), ScriptedPeer::Close()}});
    Open(server_->Url("/slow/huge.bin"));
    window_->downloadButton_.clicked();
    // A first figure: the meter has taken samples of the first download.
    ASSERT_TRUE(RunUntil([&] { return window_->speedLabel_.get_text() != "0"; }, 9500));
    std::vector<std::string> speeds;
    window_->speedLabel_.property_label().signal_changed().connect(
        [&] { speeds.push_back(window_->speedLabel_.get_text()); });
    window_->urlEntry_.set_text(peer.Url("/slow.bin"));
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return !speeds.empty(); }, 9500));
    for (const std::string& figure : speeds) EXPECT_NE(figure.front(), '-') << figure;
    window_->close();
}

TEST_F(DownloaderWindow, ARelativeNameTypedIntoSaveInGoesToTheDownloadFolder) {
    Open(server_->Url("/small.bin"));
    ASSERT_TRUE(ShowActive(*window_));
    window_->fileNameEntry_.set_text("");
    Click(window_->fileNameEntry_);
    ASSERT_TRUE(window_->fileNameEntry_.has_focus());
    TypeText(*window_, "typed.bin");
    EXPECT_EQ(window_->fileNameEntry_.get_text(), "typed.bin");
    Click(window_->downloadButton_);
    ASSERT_TRUE(RunUntil([&] { return Ended(); }, 30000));
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("typed.bin"));
    EXPECT_EQ(Downloads().Folder().Read("typed.bin"), server_->FileBytes("small.bin"));
    EXPECT_FALSE(std::filesystem::exists("typed.bin"));  // not in the working folder
}

TEST_F(DownloaderWindow, VoiceWordsActWhenThePollerWasArmed) {
    host_.timSpeech.SetEnabled(true);
    host_.speechText = "leftover";
    Open(server_->Url("/small.bin"));
    EXPECT_EQ(host_.speechText, "");  // arming empties it
    EXPECT_TRUE(window_->voiceTimer.Enabled());
    EXPECT_EQ(window_->voiceTimer.Interval(), 1000u);
    host_.speechText = "ok ";  // only capitals match
    ASSERT_TRUE(RunUntil([&] { return host_.speechText.empty(); }, 3000));
    EXPECT_EQ(window_->statusLabel_.get_text(), "Waiting....");
    host_.speechText = " OK ";
    ASSERT_TRUE(RunUntil([&] { return window_->statusLabel_.get_text() == download_manager::kDoneText; }, 5000));
    EXPECT_EQ(host_.speechText, "");
    host_.speechText = "cancel";
    ASSERT_TRUE(RunUntil([&] { return !window_->IsOpen(); }, 3000));
    EXPECT_FALSE(window_->get_visible());
    EXPECT_EQ(host_.speechText, "");
    host_.timSpeech.SetEnabled(false);
}

TEST_F(DownloaderWindow, PollerStaysOffWhenVoiceCommandsWereOff) {
    Open(server_->Url("/small.bin"));
    EXPECT_FALSE(window_->voiceTimer.Enabled());
    host_.timSpeech.SetEnabled(true);  // switched on later: this window does not listen
    host_.speechText = "OK";
    // Its poller is the only way it hears: it stays off, and nothing looked at the text.
    const int looked = host_.speechReads;
    DrainMainLoop();
    EXPECT_FALSE(window_->voiceTimer.Enabled());
    EXPECT_EQ(host_.speechReads, looked);
    EXPECT_EQ(window_->statusLabel_.get_text(), "Waiting....");
    EXPECT_EQ(host_.speechText, "OK");
    host_.timSpeech.SetEnabled(false);
}

// Proxy.ini in the program folder sends the download through a SOCKS5 proxy.
class DownloaderThroughProxy : public DownloaderWindow {
protected:
    static void SetUpTestSuite() {
        DownloaderWindow::SetUpTestSuite();
        proxies_ = new ProxyServers();
    }
    static void TearDownTestSuite() {
        delete proxies_;
        proxies_ = nullptr;
        DownloaderWindow::TearDownTestSuite();
    }
    void WriteProxyIni(int port, const std::string& user, const std::string& pass, int type) {
        const std::string path = host_.ProgramFolder() + "/Proxy.ini";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "127.0.0.1\r\n" << port << "\r\n" << user << "\r\n" << pass << "\r\n" << type << "\r\n";
    }
    void TearDown() override {
        std::remove((host_.ProgramFolder() + "/Proxy.ini").c_str());
        DownloaderWindow::TearDown();
    }
    static ProxyServers* proxies_;
};

ProxyServers* DownloaderThroughProxy::proxies_ = nullptr;

TEST_F(DownloaderThroughProxy, Socks5WithAndWithoutLogin) {
    struct Case {
        const char* name;
        ProxyServer server;
        std::string user, pass;
        std::string end;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"SOCKS5", ProxyServer::Microsocks, "", "", download_manager::kDoneText, ""},
        {"SOCKS5 login", ProxyServer::MicrosocksAuth, ProxyServers::kSocksUser, ProxyServers::kSocksPass,
         download_manager::kDoneText, ""},
        {"SOCKS5 wrong password", ProxyServer::MicrosocksAuth, ProxyServers::kSocksUser, "wrong",
         download_manager::kFailedText, engine::FailureToString(engine::kProxyLoginRefused)},
    };
    for (const Case& c : cases) {
        const int port = proxies_->Start(c.server);
        ASSERT_NE(port, 0) << c.name << ": " << proxies_->Log(c.server);
        WriteProxyIni(port, c.user, c.pass, 3);
        Open(server_->Url("/small.bin"));
        window_->downloadButton_.clicked();
        ASSERT_TRUE(RunUntil([&] { return window_->statusLabel_.get_text() == c.end; })) << c.name;
        EXPECT_EQ(StatusTooltip(), c.reason) << c.name;
        if (c.end == download_manager::kDoneText) {
            EXPECT_EQ(Downloads().Folder().Read("small.bin"), server_->FileBytes("small.bin")) << c.name;
        }
        window_.reset();
        std::remove(Downloads().File("small.bin").c_str());
    }
}

TEST_F(DownloaderThroughProxy, TheProxyIsReallyUsed) {
    // A proxy that is not there: the download fails as a proxy failure, not as a direct one.
    WriteProxyIni(PickFreeLoopbackPort(), "", "", 3);
    Open(server_->Url("/small.bin"));
    window_->downloadButton_.clicked();
    ASSERT_TRUE(RunUntil([&] { return window_->statusLabel_.get_text() == download_manager::kFailedText; }));
    EXPECT_EQ(StatusTooltip(), engine::FailureToString(engine::kProxyUnreachable));
}

// A plain SOCKS4 server (dante reads no 4a): the numeric address goes in the SOCKS4 request.
TEST_F(DownloaderThroughProxy, Socks4ReachesANumericHostThroughAPlainSocks4Server) {
    const int port = proxies_->Start(ProxyServer::Dante);
    ASSERT_NE(port, 0) << proxies_->Log(ProxyServer::Dante);
    WriteProxyIni(port, "", "", 2);
    Open(server_->Url("/small.bin"));
    ASSERT_EQ(server_->Url("/small.bin").rfind("http://127.0.0.1:", 0), 0u);
    ASSERT_TRUE(DownloadAndWait());
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText)
        << StatusTooltip() << proxies_->Log(ProxyServer::Dante);
    EXPECT_EQ(Downloads().Folder().Read("small.bin"), server_->FileBytes("small.bin"));
}

TEST_F(DownloaderThroughProxy, AnHttpProxyGetsItsLoginAndA407SaysItWantsOne) {
    struct Case {
        const char* name;
        ProxyServer server;
        std::string user, pass;
        std::string end;
        std::string says;  // in the tooltip
    };
    const std::vector<Case> cases = {
        {"login", ProxyServer::TinyproxyAuth, ProxyServers::kProxyUser, ProxyServers::kProxyPass, download_manager::kDoneText, ""},
        {"open proxy, login set", ProxyServer::Tinyproxy, ProxyServers::kProxyUser, ProxyServers::kProxyPass,
         download_manager::kDoneText, ""},
        {"no login", ProxyServer::TinyproxyAuth, "", "", download_manager::kFailedText,
         "(HTTP 407 Proxy Authentication Required: the proxy wants a login (user name and password))"},
        // tinyproxy answers a wrong login with 401 (a 407 would say "refused its user name").
        {"wrong password", ProxyServer::TinyproxyAuth, ProxyServers::kProxyUser, "wrong", download_manager::kFailedText,
         "(HTTP 401 Unauthorized)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = proxies_->Start(c.server);
        ASSERT_NE(port, 0) << proxies_->Log(c.server);
        WriteProxyIni(port, c.user, c.pass, 1);
        Downloads().Folder().Write("small.bin", "the user's own");
        Open(server_->Url("/small.bin"));
        ASSERT_TRUE(DownloadAndWait()) << proxies_->Log(c.server);
        EXPECT_EQ(window_->statusLabel_.get_text(), c.end) << StatusTooltip();
        if (c.end == download_manager::kDoneText) {
            EXPECT_EQ(Downloads().Folder().Read("small (1).bin"), server_->FileBytes("small.bin"));
        } else {
            EXPECT_NE(StatusTooltip().find(c.says), std::string::npos) << StatusTooltip();
            // Neither the proxy's page nor the name reserved for the file is left.
            EXPECT_FALSE(Downloads().Folder().Exists("small (1).bin"));
        }
        EXPECT_EQ(Downloads().Folder().Read("small.bin"), "the user's own");
        if (c.says.find("wants") != std::string::npos) {
            HoverForTooltip(window_->statusLabel_);
            Screenshot("downloader-proxy-login");
        }
        window_.reset();
        Downloads().Empty();
    }
}

// An https download asks the HTTP proxy for a tunnel: CONNECT carries the login too. The test
// site's certificate is not trusted, so a tunnel that opened ends in the TLS failure.
TEST_F(DownloaderThroughProxy, TheTunnelForHttpsCarriesTheProxyLogin) {
    TlsServerFixture tls;
    const int port = proxies_->Start(ProxyServer::TinyproxyAuth);
    ASSERT_NE(port, 0) << proxies_->Log(ProxyServer::TinyproxyAuth);
    struct Case {
        std::string user, pass;
        int32_t failure;
        std::string says;
    };
    for (const Case& c : {Case{"", "", engine::kProxyUnreachable,
                               "407 Proxy Authentication Required: the proxy wants a login (user name and password))"},
                          Case{ProxyServers::kProxyUser, ProxyServers::kProxyPass, engine::kSecureConnectionFailed, ""}}) {
        SCOPED_TRACE(c.user);
        WriteProxyIni(port, c.user, c.pass, 1);
        Open(tls.Url(TlsServerFixture::Site::Untrusted, "/small.bin"));
        window_->downloadButton_.clicked();
        ASSERT_TRUE(RunUntil([&] { return window_->statusLabel_.get_text() == download_manager::kFailedText; }));
        EXPECT_EQ(StatusTooltip().rfind(engine::FailureToString(c.failure), 0), 0u) << StatusTooltip();
        EXPECT_NE(StatusTooltip().find(c.says), std::string::npos) << StatusTooltip();
        window_.reset();
    }
}

// The proxy's login is for the proxy: a download that goes straight to the server never
// carries it, whatever Proxy.ini holds.
TEST_F(DownloaderThroughProxy, TheProxyLoginNeverReachesTheServer) {
    ScriptedPeer origin({{ScriptedPeer::ReadRequest(), ScriptedPeer::Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"),
                          ScriptedPeer::Close()}});
    WriteProxyIni(1, ProxyServers::kProxyUser, ProxyServers::kProxyPass, 0);
    Open(origin.Url("/a.bin"));
    ASSERT_TRUE(DownloadAndWait());
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
    ASSERT_EQ(origin.Requests().size(), 1u);
    EXPECT_EQ(origin.Requests()[0].find("Proxy-Authorization"), std::string::npos) << origin.Requests()[0];
}

TEST_F(DownloaderThroughProxy, AProxyFailureLeavesNoReservedName) {
    struct Case {
        const char* name;
        ProxyServer server;
        std::string user, pass;
        std::string url;
        int32_t failure;
    };
    const std::string closed = "http://127.0.0.1:" + std::to_string(PickFreeLoopbackPort()) + "/small.bin";
    const std::vector<Case> cases = {
        {"proxy refuses the connection", ProxyServer::Microsocks, "", "", closed, engine::kProxyRefused},
        {"wrong password", ProxyServer::MicrosocksAuth, ProxyServers::kSocksUser, "wrong", server_->Url("/small.bin"),
         engine::kProxyLoginRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = proxies_->Start(c.server);
        ASSERT_NE(port, 0) << proxies_->Log(c.server);
        WriteProxyIni(port, c.user, c.pass, 3);
        Downloads().Folder().Write("small.bin", "the user's own");
        Open(c.url);
        window_->downloadButton_.clicked();
        ASSERT_TRUE(RunUntil([&] { return window_->statusLabel_.get_text() == download_manager::kFailedText; }));
        EXPECT_EQ(StatusTooltip(), engine::FailureToString(c.failure));
        EXPECT_FALSE(Downloads().Folder().Exists("small (1).bin"));
        EXPECT_FALSE(Downloads().Folder().Exists("small (1).bin.part"));
        EXPECT_EQ(Downloads().Folder().Read("small.bin"), "the user's own");
        window_.reset();
        Downloads().Empty();
    }
}

// Python's file server, as people start it in a folder to share files: it takes the request
// path literally, so only the origin form of the request reaches the file.
class DownloaderFromPythonServer : public DownloaderThroughProxy {
protected:
    static void SetUpTestSuite() {
        DownloaderThroughProxy::SetUpTestSuite();
        python_ = new PythonFileServer();
    }
    static void TearDownTestSuite() {
        delete python_;
        python_ = nullptr;
        DownloaderThroughProxy::TearDownTestSuite();
    }
    static PythonFileServer* python_;
};

PythonFileServer* DownloaderFromPythonServer::python_ = nullptr;

TEST_F(DownloaderFromPythonServer, DirectAndThroughSocksTheFileArrivesWhole) {
    const std::string bytes = TestBytes(300000, 41);
    python_->WriteFile("shared.zip", bytes);
    struct Case {
        const char* name;
        std::optional<ProxyServer> proxy;
        int type;  // Proxy.ini's proxy type
    };
    for (const Case& c : {Case{"direct", std::nullopt, 0}, Case{"microsocks SOCKS5", ProxyServer::Microsocks, 3},
                          Case{"dante SOCKS5", ProxyServer::Dante, 3}}) {
        SCOPED_TRACE(c.name);
        if (c.proxy) {
            const int port = proxies_->Start(*c.proxy);
            ASSERT_NE(port, 0) << proxies_->Log(*c.proxy);
            WriteProxyIni(port, "", "", c.type);
        }
        statuses_.clear();
        // The query and the fragment are the address's own; the file is what the path names.
        Open(python_->Url("/shared.zip?from=orvalis#part"));
        window_->fileNameEntry_.set_text(Downloads().File("shared.zip"));
        ASSERT_TRUE(DownloadAndWait()) << python_->Log();
        EXPECT_EQ(statuses_, (std::vector<std::string>{"Spojen", "Uspjesno skinuto"})) << python_->Log();
        EXPECT_TRUE(Downloads().Folder().Read("shared.zip") == bytes) << python_->Log();
        window_.reset();
        std::remove((host_.ProgramFolder() + "/Proxy.ini").c_str());
        Downloads().Empty();
    }
}

TEST_F(DownloaderFromPythonServer, AServerWithoutRangesGivesTheWholeFile) {
    const std::string bytes = TestBytes(120000, 66);
    python_->WriteFile("norange.zip", bytes);
    const std::string url = python_->Url("/norange.zip");
    // The first 70000 bytes of an earlier download of this address.
    Downloads().Folder().Write("norange.zip", bytes.substr(0, 70000));
    ASSERT_TRUE(engine::RememberPartialDownload(Downloads().File("norange.zip"), url, "", 120000));
    Open(url);
    window_->downloadButton_.clicked();
    EXPECT_EQ(StatusTooltip(), download_manager::ResumeText(70000));
    ASSERT_TRUE(RunUntil([&] { return Ended(); })) << python_->Log();
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
    EXPECT_TRUE(Downloads().Folder().Read("norange.zip") == bytes);
    EXPECT_FALSE(Downloads().Folder().Exists("norange (1).zip"));
    EXPECT_EQ(StatusTooltip(), "");
}

TEST_F(DownloaderFromPythonServer, AFileThatWentMissingLeavesTheLastDownloadAsItWas) {
    const std::string bytes = TestBytes(20000, 42);
    python_->WriteFile("gone.zip", bytes);
    Open(python_->Url("/gone.zip"));
    ASSERT_TRUE(DownloadAndWait());
    ASSERT_EQ(window_->statusLabel_.get_text(), download_manager::kDoneText);
    // The same download again, into the window's own file, after the file left the server.
    python_->RemoveFile("gone.zip");
    ASSERT_TRUE(DownloadAgainAndWait());
    DrainMainLoop();
    EXPECT_EQ(statuses_, (std::vector<std::string>{"Spojen", "Greska pri skidanju..."}));
    EXPECT_NE(StatusTooltip().find("(HTTP 404 "), std::string::npos) << StatusTooltip();
    EXPECT_EQ(window_->fileNameEntry_.get_text(), Downloads().File("gone.zip"));
    EXPECT_TRUE(Downloads().Folder().Read("gone.zip") == bytes);
    // And a file that was never there leaves nothing.
    window_->urlEntry_.set_text(python_->Url("/never.zip"));
    ASSERT_TRUE(DownloadAgainAndWait());
    EXPECT_EQ(window_->statusLabel_.get_text(), download_manager::kFailedText);
    EXPECT_FALSE(Downloads().Folder().Exists("never.zip"));
}

}  // namespace
}  // namespace orvalis::testing
