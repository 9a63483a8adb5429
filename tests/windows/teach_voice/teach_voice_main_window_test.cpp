// "Teach my voice" as a user meets it: the real main window listening through a microphone (a
// sound server of the test's own, whose microphone records what the test says into it), a
// lesson over it taught by speech said into that microphone, and the main window hearing again,
// with what the lesson kept, once the lesson has closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/gtk_environment.h"
#include "support/main_loop_wait.h"
#include "support/sound_server.h"
#include "support/temp_folder.h"
#include "tests/support/stand_in_browser.h"
#include "voice/inference/voice_templates.h"
#include "voice/speech_files.h"
#include "windows/main_window/main_window.h"
#include "windows/teach_voice/teach_voice_window.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

// The real main window over a sound server of the test's own with a microphone plugged in, and
// a program folder with the real voice models; Back's presses counted.
class TeachVoiceOverTheMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sound.PlugMicrophone(), 0) << sound.Log();
        g_setenv("PULSE_SERVER", sound.Address().c_str(), TRUE);
        ASSERT_EQ(::symlink(ORVALIS_PROGRAM_DIR "/voice", program.File("voice").c_str()), 0);
    }
    void TearDown() override {
        window.reset();
        DrainMainLoop();
        g_unsetenv("PULSE_SERVER");
    }
    // The window shown, Start pressed.
    void StartListening() {
        window = std::make_unique<main_window::MainWindow>(
            main_window::StartupContext{.programFolder = program.Path(), .commandLine = ""},
            std::make_unique<StandInBrowser>());
        window->show();
        window->backButton_.signal_clicked().connect([this] { ++backs; });
        window->voiceStartButton_.clicked();
    }

    SoundServer sound;
    TempFolder program;
    std::unique_ptr<main_window::MainWindow> window;
    int backs = 0;
};

TEST_F(TeachVoiceOverTheMainWindow, NothingSaidToTheLessonActsAndWhatItTaughtIsHeardRightAfter) {
    StartListening();
    ASSERT_TRUE(window->speechRunning_) << window->statusBar_.PanelText(1);
    ASSERT_TRUE(RunUntil([&] { return sound.Recording(); }));

    auto lesson = std::make_unique<teach_voice::TeachVoiceWindow>(*window);
    lesson->show();
    EXPECT_EQ(lesson->heardLabel_.get_text(), teach_voice::kListeningText);
    ASSERT_TRUE(RunUntil([&] { return sound.Recording(); }));
    pid_t saying = sound.Say(Files().Words("en-us", 150, {"back", "back", "forward", "forward"}));
    ASSERT_TRUE(RunUntil([&] { return lesson->Lesson().WordIndex() == 2; }, 30000))
        << "heard " << lesson->Lesson().WordIndex() << " words, take " << lesson->Lesson().Take();
    EXPECT_TRUE(RunUntil([&] { return HasExited(saying); }));
    // Two seconds of the main window's poller: "back" said to the lesson went nowhere.
    RunUntil([] { return false; }, 2000);
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(window->speechText_.get_text(), "");

    lesson->saveButton_.clicked();
    ASSERT_TRUE(lesson->Closed());
    voice::VoiceTemplates kept;
    std::string error;
    ASSERT_TRUE(kept.Load(program.File(teach_voice::kVoiceFile), error)) << error;
    EXPECT_EQ(kept.Words(), (std::vector<std::string>{"back", "forward"}));

    // The main window listens again, with the lesson's renderings, and hears the word.
    EXPECT_TRUE(window->speechRunning_);
    ASSERT_TRUE(RunUntil([&] { return sound.Recording(); }));
    saying = sound.Say(Files().Words("en-us", 150, {"back"}));
    EXPECT_TRUE(RunUntil([&] { return backs == 1; }, 30000)) << window->statusBar_.PanelText(1);
    RunUntil([&] { return HasExited(saying); });
}

TEST_F(TeachVoiceOverTheMainWindow, ATaughtVoiceThatCannotBeReadIsSaidAndVoiceCommandsGoOnWithout) {
    program.Write(teach_voice::kVoiceFile, "orvalis voice 1\nshape 16 96\ntemplates 7\nback\n");
    StartListening();
    ASSERT_TRUE(window->speechRunning_);
    EXPECT_EQ(window->statusBar_.PanelText(1), "Your taught voice could not be read: teach it again");
    ASSERT_TRUE(RunUntil([&] { return sound.Recording(); }));
    pid_t saying = sound.Say(Files().Words("en-us", 150, {"back"}));
    EXPECT_TRUE(RunUntil([&] { return backs == 1; }, 30000));
    RunUntil([&] { return HasExited(saying); });
}

}  // namespace
}  // namespace orvalis::testing
