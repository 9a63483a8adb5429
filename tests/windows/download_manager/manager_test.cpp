// The download manager with several downloads (a stand-in main window, the real engine
// against nginx, its slow files and silent servers on 127.0.0.1): each download's own row and
// buttons pressed with the real pointer, at most three at once and the rest in order, no file
// under its final name before it is whole, every failure's reason readable on a 1366 x 768
// screen, and the desktop told of a finished download while the window is not in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <gtkmm/filechooserdialog.h>
#include <memory>

#include "engine/failure_codes.h"
#include "windows/download_manager/download_figures.h"
#include "windows/download_manager/download_manager_window.h"
#include "support/gtk_environment.h"
#include "support/http_server_fixture.h"
#include "support/main_loop_wait.h"
#include "support/pointer_click.h"
#include "support/proxy_servers.h"
#include "support/scripted_peer.h"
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

// The desktop's file manager, as this process's desktop database names it (set up before GLib
// first reads it): a program that writes the folder it was asked to show into a file.
class FolderOpener {
public:
    FolderOpener() {
        std::filesystem::create_directories(data_.File("applications"));
        data_.Write("applications/orvalis-test-folder.desktop",
                    "[Desktop Entry]\nType=Application\nName=Folder marker\nMimeType=inode/directory;\n"
                    "Exec=/bin/sh -c 'printf %s \"$1\" > " + marker_.File("shown") + "' sh %u\n");
        setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
        const std::string config = g_getenv("XDG_CONFIG_HOME");
        g_file_set_contents((config + "/mimeapps.list").c_str(),
                            "[Default Applications]\ninode/directory=orvalis-test-folder.desktop\n", -1, nullptr);
    }
    // What it was asked to show, "" while nothing.
    std::string Shown() const { return marker_.Exists("shown") ? marker_.Read("shown") : ""; }

private:
    TempFolder data_, marker_;
};

FolderOpener& Opener() {
    static FolderOpener opener;
    return opener;
}
static const bool folder_opener_set [[maybe_unused]] = (Opener(), true);

using download_manager::DownloadJob;
using download_manager::DownloadManagerWindow;
using download_manager::DownloadRow;

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

class Manager : public SuiteServer<HttpServerFixture> {
protected:
    void TearDown() override {
        window_.reset();
        DrainMainLoop();
        Downloads().Empty();
    }
    void Open(int idleLimitSeconds = download_manager::kIdleLimitSeconds) {
        host_.address = "";
        window_ = std::make_unique<DownloadManagerWindow>(host_, idleLimitSeconds);
        window_->ShowModeless();
        ASSERT_TRUE(RunUntil([&] { return window_->get_mapped() && window_->is_active(); }));
    }
    DownloadRow* RowOf(const DownloadJob& job) {
        for (DownloadRow* row : window_->Rows())
            if (&row->Job() == &job) return row;
        return nullptr;
    }
    // A real click on a button, once it is drawn where it is and the pointer is seen on it: a
    // tooltip that another control showed under the pointer's new place would take a click sent
    // at once (it goes only when the toolkit has seen the pointer move).
    bool Press(Gtk::Button& button) {
        if (!RunUntil([&] { return button.get_mapped() && button.is_sensitive() && button.get_allocated_width() > 1; }))
            return false;
        if (!MovePointerTo(button, 8, 6) ||
            !RunUntil([&] { return (button.get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; }))
            return false;
        return ClickAt(button, 8, 6);
    }
    // Files of `size` bytes served as /NAME and (64 KB a second) /slow/NAME.
    std::string Serve(const std::string& name, std::size_t size, uint32_t seed) {
        std::string bytes = TestBytes(size, seed);
        server_->ServeFile(name, bytes, 1700000000);
        return bytes;
    }

    StandInHost host_{Program()};
    std::unique_ptr<DownloadManagerWindow> window_;

private:
    static std::string Program() {
        static TempFolder folder;
        return folder.Path();
    }
};

TEST_F(Manager, EachDownloadHasItsOwnRowCancelAndResume) {
    const std::string a = Serve("row-a.bin", 300000, 91), b = Serve("row-b.bin", 20000, 92);
    Open();
    DownloadJob& slow = window_->AddDownload(server_->Url("/slow/row-a.bin"));
    DownloadJob& quick = window_->AddDownload(server_->Url("/row-b.bin"));
    ASSERT_EQ(window_->Rows().size(), 2u);
    ASSERT_TRUE(RunUntil([&] { return quick.Succeeded(); }));
    EXPECT_TRUE(Downloads().Folder().Read("row-b.bin") == b);
    DownloadRow& row = *RowOf(slow);
    ASSERT_TRUE(RunUntil([&] { return FileSize(Downloads().File("row-a.bin.part")) > 40000; }));
    ASSERT_TRUE(RunUntil([&] { return row.figuresLabel_.get_text().find(" KB/s") != std::string::npos; }))
        << row.figuresLabel_.get_text();
    ASSERT_TRUE(Press(row.cancelButton_));
    ASSERT_TRUE(RunUntil([&] { return !slow.Downloading(); }));
    EXPECT_EQ(row.stateLabel_.get_text(), download_manager::kCancelledText);
    EXPECT_FALSE(Downloads().Folder().Exists("row-a.bin"));
    const int64_t kept = FileSize(Downloads().File("row-a.bin.part"));
    EXPECT_GT(kept, 40000);
    EXPECT_EQ(RowOf(quick)->stateLabel_.get_text(), download_manager::kDoneText);
    Screenshot("manager-row-cancelled");
    ASSERT_TRUE(Press(row.resumeButton_));
    ASSERT_TRUE(RunUntil([&] { return slow.Downloading(); }));
    EXPECT_EQ(slow.Reason(), download_manager::ResumeText(kept));
    ASSERT_TRUE(RunUntil([&] { return slow.Succeeded(); }, 30000)) << row.stateLabel_.get_text();
    EXPECT_TRUE(Downloads().Folder().Read("row-a.bin") == a);
    EXPECT_FALSE(Downloads().Folder().Exists("row-a.bin.part"));
    EXPECT_FALSE(Downloads().Folder().Exists(".row-a.bin.part.orvalis-partial"));
    // The server logs a request once it has ended it, which may be after the client saw the
    // last byte.
    ASSERT_TRUE(RunUntil([&] { return server_->RangeLogLines("/slow/row-a.bin").size() >= 2; }));
    const auto log = server_->RangeLogLines("/slow/row-a.bin");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(0u, log[1].find("/slow/row-a.bin 206 " + std::to_string(300000 - kept))) << log[1];
    EXPECT_FALSE(row.cancelButton_.is_sensitive());
    EXPECT_FALSE(row.resumeButton_.is_sensitive());
    // Open folder shows the folder the file went to, with the desktop's file manager.
    ASSERT_TRUE(Press(row.openFolderButton_));
    EXPECT_TRUE(RunUntil([&] { return !Opener().Shown().empty(); }, 10000));
    EXPECT_EQ(Opener().Shown(), Downloads().Path().substr(0, Downloads().Path().size() - 1));
}

TEST_F(Manager, AtMostThreeRunAndTheRestStartInOrder) {
    std::vector<std::string> bytes;
    std::vector<DownloadJob*> jobs;
    Open();
    std::vector<DownloadJob*> started;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "queue-" + std::to_string(i) + ".bin";
        bytes.push_back(Serve(name, 100000, 100 + static_cast<uint32_t>(i)));
        DownloadJob& job = window_->AddDownload(server_->Url("/slow/" + name));
        job.SignalStatus().connect([&started, &job] {
            if (job.StatusText() == download_manager::kConnectedText &&
                std::find(started.begin(), started.end(), &job) == started.end())
                started.push_back(&job);
        });
        jobs.push_back(&job);
    }
    EXPECT_EQ(window_->Queue().Running(), 3);
    EXPECT_EQ(RowOf(*jobs[3])->stateLabel_.get_text(), download_manager::kQueuedText);
    EXPECT_EQ(RowOf(*jobs[4])->stateLabel_.get_text(), download_manager::kQueuedText);
    Screenshot("manager-three-at-once");
    int most = 0;
    ASSERT_TRUE(RunUntil([&] {
        most = std::max(most, window_->Queue().Running());
        return std::all_of(jobs.begin(), jobs.end(), [](DownloadJob* j) { return !j->Downloading(); });
    }, 60000));
    EXPECT_EQ(most, 3);
    // The first three connected before the queue let the others go, each in its turn.
    ASSERT_EQ(started.size(), 5u);
    EXPECT_EQ((std::vector<DownloadJob*>(started.begin() + 3, started.end())),
              (std::vector<DownloadJob*>{jobs[3], jobs[4]}));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Downloads().Folder().Read("queue-" + std::to_string(i) + ".bin") == bytes[i]) << i;
}

// However a download ends, its final name holds the whole file or nothing: looked at with every
// report the download makes.
TEST_F(Manager, NoFileUnderAFinalNameIsEverIncomplete) {
    const std::string whole = Serve("final.bin", 200000, 120);
    ScriptedPeer cut({{ScriptedPeer::ReadRequest(),
                       ScriptedPeer::Send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(30000, 'c')),
                       ScriptedPeer::Close()}});
    ScriptedPeer silent({{ScriptedPeer::ReadRequest(),
                          ScriptedPeer::Send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nsome"),
                          ScriptedPeer::WaitForClose(), ScriptedPeer::Close()}});
    struct Case {
        const char* name;
        std::string url;
        bool cancel;
        bool whole;
    };
    const Case cases[] = {
        {"whole", server_->Url("/slow/final.bin"), false, true},
        {"cancelled", server_->Url("/slow/final.bin"), true, false},
        {"connection cut", cut.Url("/final.bin"), false, false},
        {"silent server", silent.Url("/final.bin"), false, false},
        {"refused reply", server_->Url("/missing/final.bin"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(3);  // nginx's slow files come in bursts a second apart
        DownloadJob& job = window_->AddDownload(c.url);
        const std::string final = Downloads().File("final.bin");
        int looks = 0, incomplete = 0;
        const auto look = [&] {
            ++looks;
            if (std::filesystem::exists(final) && !(c.whole && Downloads().Folder().Read("final.bin") == whole))
                ++incomplete;
        };
        job.SignalProgress().connect(look);
        job.SignalStatus().connect(look);
        if (c.cancel) {
            ASSERT_TRUE(RunUntil([&] { return job.ReceivedBytes() > 40000; }));
            job.Stop();
        }
        ASSERT_TRUE(RunUntil([&] { return !job.Downloading(); }, 30000));
        look();
        EXPECT_GT(looks, 2);
        EXPECT_EQ(incomplete, 0);
        EXPECT_EQ(std::filesystem::exists(final), c.whole) << job.StatusText() << " " << job.Reason();
        window_.reset();
        DrainMainLoop();
        Downloads().Empty();
    }
}

// The reason of each failure in full, in plain view, inside a 1366 x 768 screen at the place the
// window opens, for the design's part and for a row of the list alike.
TEST_F(Manager, EachFailureReasonIsReadableOnA1366By768Screen) {
    TlsServerFixture tls;
    ScriptedPeer silent({{ScriptedPeer::ReadRequest(), ScriptedPeer::WaitForClose(), ScriptedPeer::Close()},
                         {ScriptedPeer::ReadRequest(), ScriptedPeer::WaitForClose(), ScriptedPeer::Close()}});
    struct Case {
        const char* shot;
        std::string url;
        int32_t failure;
    };
    const Case cases[] = {
        {"reason-not-found", server_->Url("/missing.zip"), engine::kBadReply},
        {"reason-refused-connect", "http://127.0.0.1:" + std::to_string(PickFreeLoopbackPort()) + "/a.zip",
         engine::kCannotConnectHost},
        {"reason-bad-address", "htp://bad/f.zip", engine::kBadUrl},
        {"reason-no-data", silent.Url("/quiet.zip"), engine::kClosedEarly},
        {"reason-certificate", tls.Url(TlsServerFixture::Site::Untrusted, "/small.bin"), engine::kSecureConnectionFailed},
    };
    const auto inside = [](Gtk::Label& label) {
        int x = 0, y = 0, ox = 0, oy = 0;
        Gtk::Widget* top = label.get_toplevel();
        label.translate_coordinates(*top, 0, 0, x, y);
        gdk_window_get_origin(top->get_window()->gobj(), &ox, &oy);
        int width = 0, height = 0;
        label.get_layout()->get_pixel_size(width, height);
        return ox + x >= 0 && oy + y >= 0 && ox + x + width <= 1366 && oy + y + height <= 768 &&
               width <= label.get_allocated_width() && height <= label.get_allocated_height() &&
               !label.get_layout()->is_ellipsized();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        host_.address = c.url;
        window_ = std::make_unique<DownloadManagerWindow>(host_, 1);
        window_->ShowModeless();
        ASSERT_TRUE(RunUntil([&] { return window_->get_mapped(); }));
        window_->downloadButton_.clicked();
        DownloadJob& row = window_->AddDownload(c.url);  // the same failure in a row of the list
        ASSERT_TRUE(RunUntil([&] { return !window_->ViewJob().Downloading() && !row.Downloading(); }, 30000));
        const std::string why = window_->ViewJob().Reason();
        EXPECT_EQ(why.rfind(engine::FailureToString(c.failure), 0), 0u) << why;
        EXPECT_EQ(window_->reasonLabel_.get_text(), why);
        // Laid out at the window's new size, once the display server has it.
        ASSERT_TRUE(RunUntil([&] {
            return window_->reasonLabel_.get_allocated_width() > 1 &&
                   RowOf(row)->reasonLabel_.get_allocated_width() > 1;
        }));
        DrainMainLoop();
        EXPECT_TRUE(inside(window_->reasonLabel_)) << why;
        EXPECT_EQ(RowOf(row)->reasonLabel_.get_text(), row.Reason());
        EXPECT_TRUE(inside(RowOf(row)->reasonLabel_)) << row.Reason();
        Screenshot(c.shot);
        window_.reset();
        DrainMainLoop();
        Downloads().Empty();
    }
}

// The button beside "Save in" chooses the folder: its chooser answers without a loop of its
// own, the name keeps its file name in the new folder, and the download goes there.
TEST_F(Manager, TheFolderChooserBesideSaveInPutsTheDownloadThere) {
    const std::string bytes = Serve("chosen.bin", 200000, 140);
    host_.address = server_->Url("/slow/chosen.bin");
    window_ = std::make_unique<DownloadManagerWindow>(host_);
    window_->ShowModeless();
    ASSERT_TRUE(RunUntil([&] { return window_->get_mapped() && window_->is_active(); }));
    TempFolder elsewhere;
    const auto chooser = [] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
            if (auto* c = dynamic_cast<Gtk::FileChooserDialog*>(w); c && c->get_mapped()) return c;
        return static_cast<Gtk::FileChooserDialog*>(nullptr);
    };
    ASSERT_TRUE(Press(window_->chooseFolderButton_));
    ASSERT_TRUE(RunUntil([&] { return chooser() != nullptr; }));
    EXPECT_FALSE(window_->InModalLoop());
    ASSERT_TRUE(chooser()->set_current_folder(elsewhere.Path()));
    ASSERT_TRUE(RunUntil([&] { return chooser()->get_current_folder() == elsewhere.Path(); }));
    chooser()->response(Gtk::RESPONSE_ACCEPT);
    ASSERT_TRUE(RunUntil([&] { return chooser() == nullptr; }));
    EXPECT_EQ(window_->fileNameEntry_.get_text(), elsewhere.File("chosen.bin"));
    // The end of the path, the file's name, is what the narrow field shows.
    EXPECT_EQ(window_->fileNameEntry_.get_position(), static_cast<int>(window_->fileNameEntry_.get_text_length()));
    ASSERT_TRUE(Press(window_->downloadButton_));
    ASSERT_TRUE(RunUntil([&] { return FileSize(elsewhere.File("chosen.bin.part")) > 40000; }));
    // Stopped there, by closing the window: the next opening lists it from that folder too.
    window_->close();
    window_.reset();
    Open();
    ASSERT_EQ(window_->Rows().size(), 1u);
    DownloadRow& row = *window_->Rows().front();
    EXPECT_EQ(row.stateLabel_.get_text(), download_manager::kUnfinishedText);
    EXPECT_EQ(row.Job().FinalName(), elsewhere.File("chosen.bin"));
    ASSERT_TRUE(Press(row.resumeButton_));
    ASSERT_TRUE(RunUntil([&] { return row.Job().Succeeded(); }, 30000));
    EXPECT_TRUE(elsewhere.Read("chosen.bin") == bytes);
    EXPECT_FALSE(elsewhere.Exists("chosen.bin.part"));
    EXPECT_FALSE(Downloads().Folder().Exists("chosen.bin"));
}

TEST_F(Manager, TheDesktopHearsOfAFinishedDownloadWhileTheWindowIsNotInFront) {
    Serve("notice.bin", 5000, 130);
    Open();
    DownloadJob& seen = window_->AddDownload(server_->Url("/notice.bin"));
    ASSERT_TRUE(RunUntil([&] { return seen.Succeeded(); }));
    EXPECT_TRUE(host_.finishedNotices.empty()) << "the window was in front";
    host_.Window().show();
    host_.Window().present();
    ASSERT_TRUE(RunUntil([&] { return host_.Window().is_active() && !window_->is_active(); }));
    DownloadJob& unseen = window_->AddDownload(server_->Url("/notice.bin"));
    ASSERT_TRUE(RunUntil([&] { return unseen.Succeeded(); }));
    EXPECT_EQ(host_.finishedNotices, (std::vector<std::string>{Downloads().File("notice (1).bin")}));
    // A failed download is no news of that kind.
    DownloadJob& failed = window_->AddDownload(server_->Url("/missing.bin"));
    ASSERT_TRUE(RunUntil([&] { return !failed.Downloading(); }));
    EXPECT_EQ(host_.finishedNotices.size(), 1u);
    host_.Window().hide();
}

}  // namespace
}  // namespace orvalis::testing
