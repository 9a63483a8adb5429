// The recogniser on real speech through the real pipeline: WAV files spoken by espeak-ng at
// test time (two voices, two speeds, a faint noise floor so the recogniser never meets digital
// silence), fed to the same recogniser, model and settings the browser uses.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/main_loop_wait.h"
#include "support/temp_folder.h"
#include "voice/gst_recognizer.h"
#include "voice/status_texts.h"

namespace orvalis::testing {
namespace {

const std::vector<std::string> kCommands = {"back", "forward", "refresh", "home", "stop", "my", "favorites",
                                            "options", "alarm", "download", "save", "about", "exit", "open",
                                            "OK", "cancel", "enable", "disable", "delete"};
// Everyday words that are no command.
const std::vector<std::string> kOffList = {"hello", "window", "paper", "music", "yesterday",
                                           "computer", "garden", "tomorrow", "yellow", "mountain"};

void RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    gint status = 0;
    gchar* err = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &err,
                             &status, nullptr))
        << args[0];
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << args[0] << ": " << (err ? err : "");
    g_free(err);
}

// The spoken files, made once for the whole suite.
class Speech {
public:
    // `words` spoken one after another, 1.2 s apart, 16 kHz mono with a faint noise floor.
    std::string Words(const std::string& voice, int speed, const std::vector<std::string>& words) {
        std::string name = voice + "_" + std::to_string(speed) + "_" + words.front() + ".wav";
        std::string out = folder_.File(name);
        if (made_.count(out)) return out;
        std::vector<std::string> parts;
        std::string gap = folder_.File("gap.wav");
        RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", gap, "trim", "0", "1.2"});
        parts.push_back(gap);
        for (size_t i = 0; i < words.size(); ++i) {
            std::string raw = folder_.File("raw.wav"), cut = folder_.File(name + std::to_string(i) + ".wav");
            RunTool({"espeak-ng", "-v", voice, "-s", std::to_string(speed), "-w", raw, words[i]});
            RunTool({"sox", raw, "-r", "16000", "-c", "1", "-b", "16", cut});
            parts.push_back(cut);
            parts.push_back(gap);
        }
        std::string speech = folder_.File("speech.wav");
        std::vector<std::string> cat = {"sox"};
        cat.insert(cat.end(), parts.begin(), parts.end());
        cat.push_back(speech);
        RunTool(cat);
        WithNoiseFloor(speech, out);
        made_[out] = true;
        return out;
    }
    // Seconds of nothing but the noise floor.
    std::string Silence(double seconds) {
        std::string quiet = folder_.File("quiet.wav"), out = folder_.File("silence.wav");
        RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", quiet, "trim", "0", std::to_string(seconds)});
        WithNoiseFloor(quiet, out);
        return out;
    }

private:
    void WithNoiseFloor(const std::string& in, const std::string& out) {
        gchar* text = nullptr;
        const char* argv[] = {"soxi", "-D", in.c_str(), nullptr};
        ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                 &text, nullptr, nullptr, nullptr));
        std::string seconds = g_strstrip(text);
        g_free(text);
        std::string noise = folder_.File("noise.wav");
        RunTool({"sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", noise, "synth", seconds, "whitenoise", "vol", "0.003"});
        RunTool({"sox", "-m", in, noise, out});
    }
    TempFolder folder_;
    std::map<std::string, bool> made_;
};

Speech& Files() {
    static Speech speech;
    return speech;
}

voice::ModelFiles Model() { return voice::ProgramModel(ORVALIS_PROGRAM_DIR); }

// Every phrase the recogniser delivers for the whole file.
std::vector<std::string> Recognise(const std::string& wav) {
    voice::GstRecognizer recogniser(Model(), voice::AudioSource{wav, false});
    std::vector<std::string> phrases;
    bool ended = false;
    recogniser.SetPhraseHandler([&](const std::string& p) { phrases.push_back(p); });
    recogniser.SetEndHandler([&] { ended = true; });
    recogniser.SetFailureHandler([&](const std::string& what) {
        ADD_FAILURE() << what;
        ended = true;
    });
    EXPECT_EQ(recogniser.Activate(), "");
    EXPECT_TRUE(RunUntil([&] { return ended; }, 120000));
    return phrases;
}

// How many of `spoken` came out exactly, in order (a longest common subsequence).
size_t RightInOrder(const std::vector<std::string>& spoken, const std::vector<std::string>& heard) {
    std::vector<std::vector<size_t>> t(spoken.size() + 1, std::vector<size_t>(heard.size() + 1, 0));
    for (size_t i = 1; i <= spoken.size(); ++i)
        for (size_t j = 1; j <= heard.size(); ++j)
            t[i][j] = spoken[i - 1] == heard[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[spoken.size()][heard.size()];
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& p : v) s += "[" + p + "] ";
    return s;
}

struct Rendition {
    const char* voice;
    int speed;
};

TEST(Recogniser, HearsTheCommandWordsOfEveryWindowSpokenByTwoVoicesAtTwoSpeeds) {
    const Rendition renditions[] = {{"en-us", 150}, {"en-us", 190}, {"en", 150}, {"en", 190}};
    std::map<std::string, int> heardRight;
    size_t right = 0, spoken = 0;
    for (const auto& r : renditions) {
        std::vector<std::string> heard = Recognise(Files().Words(r.voice, r.speed, kCommands));
        std::string trace = std::string(r.voice) + " at " + std::to_string(r.speed) + ": " + Joined(heard);
        SCOPED_TRACE(trace);
        std::cout << trace << "\n";
        for (const auto& phrase : heard) {
            // One text per phrase, with no outer blanks; "OK" comes as the tables spell it.
            EXPECT_FALSE(phrase.empty());
            EXPECT_NE(phrase.front(), ' ');
            EXPECT_NE(phrase.back(), ' ');
            EXPECT_TRUE(phrase != "ok" && phrase != "okay" && phrase != "Ok");
        }
        for (const auto& p : heard)
            if (std::find(kCommands.begin(), kCommands.end(), p) != kCommands.end()) ++heardRight[p];
        right += RightInOrder(kCommands, heard);
        spoken += kCommands.size();
    }
    std::cout << "command words heard exactly: " << right << " of " << spoken << "\n";
    // The stock acoustic model is the limit on synthetic speech; the benchmark measures
    // accuracy in full. Here: most words right, and every word right in some rendition.
    EXPECT_GE(right * 100, spoken * 75) << right << " of " << spoken;
    for (const auto& word : kCommands) EXPECT_GE(heardRight[word], 1) << "never heard: " << word;
}

TEST(Recogniser, TakesAlmostNoEverydayWordAndNoSilenceForACommand) {
    // Only a phrase that is a command word on its own acts; "yet alarm" matches no poller.
    std::vector<std::string> accepted;
    for (const char* voice : {"en-us", "en"}) {
        std::vector<std::string> heard = Recognise(Files().Words(voice, 150, kOffList));
        std::cout << voice << " off-list: " << Joined(heard) << "\n";
        for (const auto& phrase : heard)
            if (std::find(kCommands.begin(), kCommands.end(), phrase) != kCommands.end())
                accepted.push_back(std::string(voice) + ": " + phrase);
    }
    // The benchmark's goal is none; the stock acoustic model takes the British voice's "hello"
    // for "alarm". More than that one is a step back.
    EXPECT_LE(accepted.size(), 1u) << Joined(accepted);
    EXPECT_EQ(Recognise(Files().Silence(6)), std::vector<std::string>{});
}

TEST(Recogniser, HumanSpeechComesOutAsItsWordsNotAsACommand) {
    // A person saying "go forward ten meters" (16 kHz, 16-bit, no header).
    const std::string raw = "/usr/share/pocketsphinx/test/data/goforward.raw";
    TempFolder folder;
    std::string wav = folder.File("goforward.wav");
    RunTool({"sox", "-t", "raw", "-r", "16000", "-e", "signed-integer", "-b", "16", "-c", "1", raw, wav});
    std::vector<std::string> heard = Recognise(wav);
    std::cout << "human recording: " << Joined(heard) << "\n";
    ASSERT_EQ(heard.size(), 1u) << Joined(heard);
    EXPECT_NE(heard[0].find("go forward"), std::string::npos) << heard[0];
}

TEST(Recogniser, DeliversNothingWhileInactiveAndHearsAgainWhenActivatedAgain) {
    std::string wav = Files().Words("en-us", 150, kCommands);
    // At speaking pace, as from a microphone.
    voice::GstRecognizer recogniser(Model(), voice::AudioSource{wav, true});
    std::vector<std::string> phrases;
    recogniser.SetPhraseHandler([&](const std::string& p) { phrases.push_back(p); });
    ASSERT_EQ(recogniser.Activate(), "");
    ASSERT_TRUE(RunUntil([&] { return !phrases.empty(); }, 30000));
    recogniser.Deactivate();
    EXPECT_FALSE(recogniser.Active());
    size_t before = phrases.size();
    RunUntil([] { return false; }, 3000);
    EXPECT_EQ(phrases.size(), before);

    ASSERT_EQ(recogniser.Activate(), "");
    EXPECT_TRUE(recogniser.Active());
    EXPECT_TRUE(RunUntil([&] { return phrases.size() > before; }, 30000));
}

TEST(Recogniser, SaysWhatIsMissingWhenItCannotListen) {
    struct Case {
        const char* name;
        voice::ModelFiles model;
        std::string expected;
    };
    voice::ModelFiles good = Model();
    const Case cases[] = {
        {"no acoustic model", {"/nonexistent/en-us", good.languageModel, good.dictionary}, voice::kNoAcousticModel},
        {"no command model", {good.acousticModel, "/nonexistent/commands.lm", good.dictionary}, voice::kNoCommandModel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voice::GstRecognizer recogniser(c.model, voice::AudioSource{Files().Silence(1), false});
        EXPECT_EQ(recogniser.Activate(), c.expected);
        EXPECT_FALSE(recogniser.Active());
    }
    voice::GstRecognizer unreadable(good, voice::AudioSource{"/nonexistent.wav", false});
    EXPECT_EQ(unreadable.Activate(), voice::kNoAudioFile);
}

TEST(Recogniser, WithoutSoundServerOrMicrophoneItSaysSoAndStaysInactive) {
    // No sound server at this address, and an ALSA configuration with no devices.
    TempFolder folder;
    folder.Write("asound.conf", "");
    g_setenv("PULSE_SERVER", "unix:/nonexistent/pulse", TRUE);
    g_setenv("ALSA_CONFIG_PATH", folder.File("asound.conf").c_str(), TRUE);
    voice::GstRecognizer recogniser(Model());
    std::string failure = recogniser.Activate();
    EXPECT_EQ(failure, voice::kNoSoundServer);
    EXPECT_FALSE(recogniser.Active());
    recogniser.Deactivate();  // harmless
    g_unsetenv("PULSE_SERVER");
    g_unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
}  // namespace orvalis::testing
