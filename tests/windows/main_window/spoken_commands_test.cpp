// A person speaking to the browser: real speech (espeak-ng, at speaking pace, as from a
// microphone) through the browser's own recogniser into the real main window, whose command
// poller and companion windows act on what it hears.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "windows/about/about_window.h"
#include "windows/favorites/favorites_window.h"
#include "windows/main_window/main_window.h"
#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/modal_driver.h"
#include "support/stand_in_browser.h"
#include "support/temp_folder.h"
#include "voice/recognizer/command_recognizer.h"
#include "voice/speech_files.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

// The browser's recogniser, each phrase it delivers also written down for the test.
class Overheard : public core::SpeechRecognizer {
public:
    Overheard(std::unique_ptr<core::SpeechRecognizer> inner, std::vector<std::string>& heard)
        : inner_(std::move(inner)), heard_(heard) {}
    void SetPhraseHandler(PhraseHandler handler) override {
        inner_->SetPhraseHandler([this, handler](const std::string& phrase) {
            heard_.push_back(phrase);
            std::cout << "heard: " << phrase << std::endl;
            handler(phrase);
        });
    }
    void SetFailureHandler(FailureHandler handler) override { inner_->SetFailureHandler(std::move(handler)); }
    std::string Activate() override { return inner_->Activate(); }
    void Deactivate() override { inner_->Deactivate(); }
    bool Active() const override { return inner_->Active(); }

private:
    std::unique_ptr<core::SpeechRecognizer> inner_;
    std::vector<std::string>& heard_;
};

TEST(SpokenCommands, BackFavoritesSaveCancelAboutAndOKActInTheirWindows) {
    TempFolder folder;
    folder.Write("Moja.ini", "http://my.example/\r\nTrue\r\n 0 \r\n");
    std::filesystem::copy_file(std::filesystem::path(ORVALIS_PROGRAM_DIR) / "Orvalis.png", folder.File("Orvalis.png"));
    // Three seconds between the words: time for a window to open before the next is said.
    std::string speech = Files().Words("en-us", 150, {"back", "favorites", "save", "cancel", "about", "OK"}, 3.0);
    main_window::StartupContext context{folder.Path(), "http://page.example/"};
    std::vector<std::string> heard;
    context.makeRecognizer = [speech, &heard] {
        return std::make_unique<Overheard>(
            std::make_unique<voice::CommandRecognizer>(voice::ProgramCommandModel(ORVALIS_PROGRAM_DIR),
                                                       voice::AudioSource{speech, true}),
            heard);
    };
    auto stand = std::make_unique<StandInBrowser>();
    StandInBrowser* browser = stand.get();
    auto window = std::make_unique<main_window::MainWindow>(context, std::move(stand));
    ShowActive(*window);

    std::vector<std::string> seen;
    ModalDriver driver;
    driver
        .When<favorites::FavoritesWindow>([&](favorites::FavoritesWindow& w) {
            seen.push_back("favorites opened");
            // The person types the name the page is to be kept under; "save" keeps it.
            w.nameEntry_.set_text("Kept by voice");
        })
        .WhenTrue([] { return ShownWindow<favorites::FavoritesWindow>() == nullptr; },
                  [&] { seen.push_back("favorites closed"); })
        .When<about::AboutWindow>([&](about::AboutWindow&) { seen.push_back("about opened"); })
        .WhenTrue([] { return ShownWindow<about::AboutWindow>() == nullptr; }, [&] { seen.push_back("about closed"); });
    // A word not heard would leave its window open, and the test inside that window's loop:
    // after the whole speech and more, whatever is still open is closed.
    gint64 deadline = g_get_monotonic_time() + 45 * G_USEC_PER_SEC;
    sigc::connection giveUp = Glib::signal_timeout().connect(
        [deadline] {
            if (g_get_monotonic_time() < deadline) return true;
            if (auto* w = ShownWindow<about::AboutWindow>()) w->okButton_.clicked();
            else if (auto* w = ShownWindow<favorites::FavoritesWindow>()) w->cancelButton_.clicked();
            return true;
        },
        500);
    Click(window->voiceStartButton_);
    ASSERT_TRUE(window->speechRunning_) << window->statusBar_.PanelText(1);
    EXPECT_TRUE(driver.Finish(50000));
    giveUp.disconnect();
    EXPECT_EQ(heard, (std::vector<std::string>{"back", "favorites", "save", "cancel", "about", "OK"}));

    EXPECT_EQ(seen, (std::vector<std::string>{"favorites opened", "favorites closed", "about opened", "about closed"}));
    EXPECT_NE(std::find(browser->calls.begin(), browser->calls.end(), "GoBack"), browser->calls.end());
    std::ifstream in(folder.File(favorites::kFavoritesFile), std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_NE(written.str().find("Kept by voice\r\n"), std::string::npos) << written.str();
    // Every word was taken by a window: nothing waits in the channel.
    EXPECT_EQ(window->speechText_.get_text(), "");
    window.reset();
    DrainMainLoop();
}

}  // namespace
}  // namespace orvalis::testing
