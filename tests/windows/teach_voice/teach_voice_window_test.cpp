// "Teach my voice" over a stand-in main window, taught from real speech (espeak-ng recordings
// through the real recogniser, as a microphone would give it): a whole lesson and what Save
// keeps, Say again and Skip, what an earlier lesson left, the main window's recogniser held
// while the lesson listens, and the faults a user can meet.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/gtk_environment.h"
#include "support/gui_input.h"
#include "support/main_loop_wait.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"
#include "tests/support/stand_in_host.h"
#include "voice/inference/utterances.h"
#include "voice/inference/voice_templates.h"
#include "voice/speech_files.h"
#include "windows/teach_voice/teach_voice_window.h"

ORVALIS_GTK_TEST_ENVIRONMENT();

namespace orvalis::testing {
namespace {

using teach_voice::TeachVoiceWindow;

// The number of values in one template. The cast comes before the multiplication, so the product
// is worked out as a size_t.
constexpr size_t kValues = static_cast<size_t>(voice::kUtteranceEmbeddings) * voice::kEmbeddingSize;

// Each word said twice in a row, as the lesson asks.
std::string SaidTwice(const std::vector<std::string>& words) {
    // {"back", "forward"} becomes back, back, forward, forward.
    std::vector<std::string> twice;
    for (const auto& w : words) twice.insert(twice.end(), {w, w});
    return Files().Words("en-us", 150, twice);
}

voice::VoiceTemplates KeptIn(const std::string& path) {
    voice::VoiceTemplates t;
    std::string error;
    // Expects and does not assert, because a fatal assertion can be used only in a function that
    // returns nothing. If loading fails, the test is marked as failed and goes on with what was
    // loaded.
    EXPECT_TRUE(t.Load(path, error)) << error;
    return t;
}

class Lesson : public ::testing::Test {
protected:
    // The host reads the program's real folder, but what a lesson saves goes into the temporary
    // one.
    void SetUp() override { host.settingsFolder = settings.Path(); }
    void TearDown() override {
        // The window is destroyed first and the loop drained after it, while the host and the
        // folder it used are still there.
        window.reset();
        DrainMainLoop();
    }
    TeachVoiceWindow& Open(const std::string& wav) {
        // Set before the window is built, because the lesson starts to listen by itself, without a
        // button.
        host.voiceSource = {wav, false};
        host.Window().show();
        window = std::make_unique<TeachVoiceWindow>(host);
        ShowActive(*window);
        DrainMainLoop();
        return *window;
    }
    // Until the lesson has heard `takes` utterances in all (each word's takes counted).
    bool HeardTakes(size_t takes, int timeoutMs = 60000) {
        return RunUntil([&] {
            const auto& l = window->Lesson();
            // With two takes to a word, "back" twice and "forward" once give 1 * 2 + 1 = 3. A
            // skipped word counts as if its takes had been heard, and Say again lowers the count.
            return l.WordIndex() * static_cast<size_t>(l.TakesPerWord()) + static_cast<size_t>(l.Take()) >= takes;
        }, timeoutMs);
    }
    std::string VoiceFile() const { return settings.File(teach_voice::kVoiceFile); }

    TempFolder settings;
    StandInHost host{ORVALIS_PROGRAM_DIR};
    std::unique_ptr<TeachVoiceWindow> window;
};

TEST_F(Lesson, EveryWordSaidTwiceIsTaughtAndEnterSavesItWhileTheMainRecogniserIsHeld) {
    // Nineteen words said twice make 38 utterances, which is why the wait below is longer than the
    // default of HeardTakes.
    TeachVoiceWindow& w = Open(SaidTwice(kCommands));
    EXPECT_EQ(w.get_title(), "Teach my voice");
    EXPECT_TRUE(w.get_modal());
    EXPECT_EQ(w.promptLabel_.get_text(), "Say \"back\"");
    EXPECT_EQ(w.stepLabel_.get_text(), "Word 1 of 19, the first time");
    EXPECT_EQ(w.taughtLabel_.get_text(), "Words taught: 0 of 19");
    EXPECT_FALSE(w.saveButton_.get_sensitive());
    // Save is greyed out while nothing is taught, so the focus starts on Say again.
    EXPECT_TRUE(w.againButton_.has_focus());
    // One entry for each call to the host, true for hold. It must be there from the start, or the
    // main window would act on the words said to the lesson.
    EXPECT_EQ(host.voiceHolds, (std::vector<bool>{true}));
    for (Gtk::Button* b : {&w.againButton_, &w.skipButton_, &w.saveButton_, &w.cancelButton_, &w.forgetButton_})
        EXPECT_EQ(b->get_accessible()->get_name(), b->get_label());
    EXPECT_FALSE(w.forgetButton_.get_sensitive());  // nothing kept to forget
    Screenshot("teach_voice_start");

    ASSERT_TRUE(RunUntil([&] { return w.Lesson().Finished(); }, 90000))
        << "stopped at " << w.Lesson().Word() << " take " << w.Lesson().Take();
    EXPECT_EQ(w.promptLabel_.get_text(), "Done");
    EXPECT_EQ(w.heardLabel_.get_text(), teach_voice::kAllTaughtText);
    EXPECT_EQ(w.taughtLabel_.get_text(), "Words taught: 19 of 19");
    EXPECT_DOUBLE_EQ(w.progressBar_.get_fraction(), 1.0);
    EXPECT_FALSE(w.againButton_.get_sensitive());
    EXPECT_FALSE(w.skipButton_.get_sensitive());
    // The focus moves to Save when the last word is done, which is what lets Enter save below.
    EXPECT_TRUE(w.saveButton_.has_focus());
    Screenshot("teach_voice_done");
    EXPECT_FALSE(settings.Exists(teach_voice::kVoiceFile));  // nothing kept before Save

    PressKey(w, GDK_KEY_Return);
    ASSERT_TRUE(RunUntil([&] { return w.Closed(); }));
    EXPECT_EQ(host.voiceHolds, (std::vector<bool>{true, false}));
    voice::VoiceTemplates kept = KeptIn(VoiceFile());
    EXPECT_EQ(kept.Words(), kCommands);
    EXPECT_EQ(kept.All().size(), 2 * kCommands.size());
    // Two renditions of one word lie nearer each other than renditions of two words.
    const auto& t = kept.All();
    // The templates lie in the order of the words, two to each: 0 and 1 are both "back", and 2 is
    // the first "forward".
    EXPECT_LT(voice::TemplateDistance(t[0].features, t[1].features),
              voice::TemplateDistance(t[0].features, t[2].features));
}

TEST_F(Lesson, SayAgainAndSkipKeepWhatAnEarlierLessonTaughtOfTheOtherWords) {
    // An earlier lesson taught "back" and "delete".
    voice::VoiceTemplates earlier;
    // Even values that no recording would give, in the right size for a template, so they can be
    // told from newly taught ones.
    const std::vector<float> oldBack(kValues, 0.5f), oldDelete(kValues, 0.25f);
    earlier.Set("back", {oldBack, oldBack});
    earlier.Set("delete", {oldDelete});
    settings.Write(teach_voice::kVoiceFile, earlier.Serialize());

    // "forward" is said just once, so the lesson stops in the middle of its second word, with one
    // take in hand.
    TeachVoiceWindow& w = Open(Files().Words("en-us", 150, {"back", "back", "forward"}));
    ASSERT_TRUE(HeardTakes(3));
    EXPECT_EQ(w.promptLabel_.get_text(), "Say \"forward\"");
    EXPECT_EQ(w.stepLabel_.get_text(), "Word 2 of 19, once more");
    EXPECT_EQ(w.heardLabel_.get_text(), teach_voice::kHeardOnceText);
    // The two kept from before include "back", although this lesson has taught it anew. The
    // numbers are counted apart and do not add up to three words.
    EXPECT_EQ(w.taughtLabel_.get_text(), "Words taught: 1 of 19 (2 kept from before)");
    // Drops the one take of "forward" and asks for the first again, staying on the same word.
    Click(w.againButton_);
    EXPECT_EQ(w.stepLabel_.get_text(), "Word 2 of 19, the first time");
    Click(w.skipButton_);
    EXPECT_EQ(w.promptLabel_.get_text(), "Say \"refresh\"");
    EXPECT_EQ(w.stepLabel_.get_text(), "Word 3 of 19, the first time");
    // Saving puts the new words over the old file: a word taught now replaces its old templates,
    // and one not reached keeps them.
    Click(w.saveButton_);
    ASSERT_TRUE(w.Closed());

    voice::VoiceTemplates kept = KeptIn(VoiceFile());
    EXPECT_EQ(kept.Words(), (std::vector<std::string>{"back", "delete"}));
    // Two new templates of "back" and the single old one of "delete". "forward" was skipped, so
    // its dropped take must not turn up here.
    ASSERT_EQ(kept.All().size(), 3u);
    EXPECT_NE(kept.All()[0].features, oldBack);   // taught anew
    EXPECT_EQ(kept.All()[2].features, oldDelete);  // left as it was
}

TEST_F(Lesson, TwoTakesThatSoundUnlikeAreAskedForAgain) {
    // Asked for "back", the user says "back", then "options" by mistake, then "back" twice.
    TeachVoiceWindow& w = Open(Files().Words("en-us", 150, {"back", "options", "back", "back"}));
    // "back" and "options" are compared as the two takes of one word and both are dropped, so the
    // lesson needs two good ones again. The message is caught while the recording goes on.
    ASSERT_TRUE(RunUntil([&] { return w.heardLabel_.get_text() == "The two did not sound alike: say \"back\" twice again."; }))
        << w.heardLabel_.get_text();
    EXPECT_EQ(w.promptLabel_.get_text(), "Say \"back\"");
    // The count fell back to 0 with the unlike pair, so it reaches 2 only through the last two
    // utterances.
    ASSERT_TRUE(HeardTakes(2));
    EXPECT_EQ(w.promptLabel_.get_text(), "Say \"forward\"");
    EXPECT_EQ(w.taughtLabel_.get_text(), "Words taught: 1 of 19");
}

TEST_F(Lesson, CancelKeepsNothingAndLetsTheMainRecogniserGo) {
    TeachVoiceWindow& w = Open(Files().Words("en-us", 150, {"back", "back"}));
    ASSERT_TRUE(HeardTakes(2));
    // One taught word is enough to save. This shows that there was something to lose when Escape,
    // which works as Cancel, closes the window.
    EXPECT_TRUE(w.saveButton_.get_sensitive());
    PressKey(w, GDK_KEY_Escape);
    ASSERT_TRUE(w.Closed());
    EXPECT_FALSE(settings.Exists(teach_voice::kVoiceFile));
    EXPECT_EQ(host.voiceHolds, (std::vector<bool>{true, false}));
}

TEST_F(Lesson, ForgetMyVoiceAsksThenDropsWhatEarlierLessonsKept) {
    voice::VoiceTemplates earlier;
    earlier.Set("back", {std::vector<float>(kValues, 0.5f)});
    earlier.Set("OK", {std::vector<float>(kValues, 0.25f)});
    settings.Write(teach_voice::kVoiceFile, earlier.Serialize());
    TeachVoiceWindow& w = Open(Files().Words("en-us", 150, {"back", "back"}));
    EXPECT_EQ(w.taughtLabel_.get_text(), "Words taught: 0 of 19 (2 kept from before)");
    ASSERT_TRUE(w.forgetButton_.get_sensitive());

    // Asked, and answered Cancel (the default): kept.
    Click(w.forgetButton_);
    // The question does not block: the click returns while it is open, so the test can look at it
    // and answer it.
    ASSERT_NE(w.ForgetQuestion(), nullptr);
    EXPECT_TRUE(w.ForgetQuestion()->get_modal());
    EXPECT_EQ(w.ForgetQuestion()->get_transient_for(), &w);
    Screenshot("teach_voice_forget_question");
    w.ForgetQuestion()->response(Gtk::RESPONSE_CANCEL);
    // The question goes away through the main loop after its answer, so its end has to be waited
    // for.
    EXPECT_TRUE(RunUntil([&] { return w.ForgetQuestion() == nullptr; }));
    EXPECT_TRUE(settings.Exists(teach_voice::kVoiceFile));

    // Answered Forget: the file goes, the lesson goes on and saves what it teaches alone.
    Click(w.forgetButton_);
    ASSERT_NE(w.ForgetQuestion(), nullptr);
    w.ForgetQuestion()->response(Gtk::RESPONSE_OK);
    // On Forget the file is removed at once, without waiting for Save. A later Cancel would not
    // bring it back.
    EXPECT_FALSE(settings.Exists(teach_voice::kVoiceFile));
    EXPECT_EQ(w.heardLabel_.get_text(), teach_voice::kForgottenText);
    EXPECT_FALSE(w.forgetButton_.get_sensitive());
    ASSERT_TRUE(HeardTakes(2));
    // The part about words kept from before is gone, as the lesson has dropped them from memory
    // too.
    EXPECT_EQ(w.taughtLabel_.get_text(), "Words taught: 1 of 19");
    Click(w.saveButton_);
    ASSERT_TRUE(w.Closed());
    // "OK" was in the old file and was not taught now, so its absence shows that Save did not
    // bring the old words back.
    EXPECT_EQ(KeptIn(VoiceFile()).Words(), (std::vector<std::string>{"back"}));
}

TEST_F(Lesson, AFileItCannotReadIsSaidAndTheLessonReplacesIt) {
    // The header promises three templates, but only two bytes follow the word, so loading fails.
    settings.Write(teach_voice::kVoiceFile, "orvalis voice 1\nshape 16 96\ntemplates 3\nback\n\x01\x02");
    TeachVoiceWindow& w = Open(Files().Words("en-us", 150, {"back", "back"}));
    // The fault is told on opening and does not stop the lesson, which goes on as if nothing had
    // been kept.
    EXPECT_EQ(w.heardLabel_.get_text(),
              "Your voice could not be read (damaged voice templates file): what you teach now replaces it.");
    ASSERT_TRUE(HeardTakes(2));
    Click(w.saveButton_);
    ASSERT_TRUE(w.Closed());
    EXPECT_EQ(KeptIn(VoiceFile()).Words(), (std::vector<std::string>{"back"}));
}

TEST_F(Lesson, AFolderItCannotWriteLeavesTheWindowOpenWithTheReason) {
    host.settingsFolder = settings.File("gone");  // no such folder (root may write any folder)
    TeachVoiceWindow& w = Open(Files().Words("en-us", 150, {"back", "back"}));
    ASSERT_TRUE(HeardTakes(2));
    Click(w.saveButton_);
    EXPECT_FALSE(w.Closed());
    // The first 30 characters are the fixed part, up to the colon. A text longer than 31 has
    // something after the colon and the blank, which is the reason.
    EXPECT_EQ(w.heardLabel_.get_text().substr(0, 30), "Your voice could not be saved:");
    EXPECT_GT(w.heardLabel_.get_text().size(), 31u);
    // The window is still open and so still holds the main recogniser: there is no false entry
    // yet.
    EXPECT_EQ(host.voiceHolds, (std::vector<bool>{true}));
}

TEST_F(Lesson, WithoutSoundItSaysWhyAndOnlyCancelIsLeft) {
    TeachVoiceWindow& w = Open(settings.File("no-such-recording.wav"));
    // The window opens all the same, and the failure to read the recording reaches its label
    // through the main loop.
    ASSERT_TRUE(RunUntil([&] { return w.heardLabel_.get_text() == "The lesson cannot listen: sound file cannot be read"; }))
        << w.heardLabel_.get_text();
    for (Gtk::Button* b : {&w.againButton_, &w.skipButton_, &w.saveButton_}) EXPECT_FALSE(b->get_sensitive()) << b->get_label();
    Click(w.cancelButton_);
    EXPECT_TRUE(w.Closed());
    // The hold is taken and given back even though the lesson could not listen, so the main window
    // is not left deaf.
    EXPECT_EQ(host.voiceHolds, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace orvalis::testing
