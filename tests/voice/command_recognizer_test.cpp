// The command recogniser (speech front end, endpointing, classifier) on real speech through the
// real pipeline: espeak-ng words fed from WAV files to the recogniser, models and classifier the
// browser uses. Only command words said alone are delivered, spelled as the tables write them.
#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "voice/recogniser_runs.h"
#include "voice/inference/voice_templates.h"
#include "voice/recognizer/command_recognizer.h"
#include "voice/edited_classifier.h"
#include "voice/recognizer/status_texts.h"
#include "voice/speech_files.h"

namespace orvalis::testing {
namespace {

voice::CommandModelFiles Model() { return voice::ProgramCommandModel(ORVALIS_PROGRAM_DIR); }

// Every command the recogniser delivers for the whole file (with the shipped model, or `files`).
std::vector<std::string> Recognise(const std::string& wav, const voice::CommandModelFiles& files = Model()) {
    return RecogniseFile<voice::CommandRecognizer>(files, wav);
}

// The real classifier's weights with `decision` for its decision line (see edited_classifier.h).
std::string EditedClassifier(TempFolder& folder, const std::string& name, const std::string& decision,
                             const std::string& format = "orvalis-voice-classifier 2\n") {
    return testing::EditedClassifier(Model().classifier, folder, name, decision, format);
}

TEST(CommandRecogniser, HearsTheCommandWordsOfEveryWindowSpokenByTwoVoicesAtTwoSpeeds) {
    const auto recognise = [](const std::string& wav) { return Recognise(wav); };
    CommandWordsHeard words = HearCommandWords(recognise, [](const std::string& phrase) {
        // Nothing but command words, "OK" as the tables spell it.
        EXPECT_NE(std::find(kCommands.begin(), kCommands.end(), phrase), kCommands.end()) << phrase;
    });
    // The benchmark measures accuracy on voices the classifier never heard; here, the test
    // voices: nearly every word right, and every word right in some rendition.
    EXPECT_GE(words.right * 100, words.spoken * 85) << words.right << " of " << words.spoken;
    for (const auto& word : kCommands) EXPECT_GE(words.heardRight[word], 1) << "never heard: " << word;
}

TEST(CommandRecogniser, TakesNoEverydayWordNoSilenceAndNoPhraseForACommand) {
    for (const char* voice : {"en-us", "en"}) {
        std::vector<std::string> heard = Recognise(Files().Words(voice, 150, kOffList));
        EXPECT_EQ(heard, std::vector<std::string>{}) << voice << ": " << Joined(heard);
    }
    EXPECT_EQ(Recognise(Files().Silence(6)), std::vector<std::string>{});
    // A person saying "go forward ten meters": a phrase, no command, though "forward" is one.
    TempFolder folder;
    EXPECT_EQ(Recognise(HumanRecording(folder, {"pad", "1", "1"})), std::vector<std::string>{});
}

// `word` by espeak-ng, trimmed to the first and last sample of its speech, 16 kHz mono.
std::string Word(TempFolder& folder, const std::string& word, int speed) {
    std::string raw = folder.File(word + "_raw.wav"), cut = folder.File(word + std::to_string(speed) + ".wav");
    RunTool({"espeak-ng", "-v", "en-us", "-s", std::to_string(speed), "-w", raw, word});
    RunTool({"sox", raw, "-r", "16000", "-c", "1", "-b", "16", cut, "silence", "1", "0.01", "0.5%", "reverse",
             "silence", "1", "0.01", "0.5%", "reverse"});
    return cut;
}

// `speech` mixed with `seconds` of noise of the given kind and volume.
std::string OverNoise(TempFolder& folder, const std::string& speech, const std::string& kind, const std::string& volume,
                      const std::string& name) {
    gchar* text = nullptr;
    const char* argv[] = {"soxi", "-D", speech.c_str(), nullptr};
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &text,
                             nullptr, nullptr, nullptr));
    std::string seconds = g_strstrip(text);
    g_free(text);
    std::string noise = folder.File(name + "_noise.wav"), out = folder.File(name + ".wav");
    RunTool({"sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", noise, "synth", seconds, kind, "vol", volume});
    RunTool({"sox", "-m", speech, noise, out});
    return out;
}

// The decision's thresholds are the classifier file's own: the same weights with thresholds no
// sure classifier needs take everyday words for commands, which the shipped ones refuse.
TEST(CommandRecogniser, DecidesWithTheThresholdsItsClassifierFileCarries) {
    TempFolder folder;
    std::string wav = Files().Words("en-us", 150, kOffList);
    voice::CommandModelFiles lax = Model();
    lax.classifier = EditedClassifier(folder, "lax.bin", "thresholds 0.000001 0\n");
    std::vector<std::string> phrases = Recognise(wav, lax);
    // How many depends on the weights; that any is taken shows whose thresholds decided.
    EXPECT_FALSE(phrases.empty());
    EXPECT_TRUE(Recognise(wav).empty());
}

// A classifier file of the learnt format decides by its own layer: one that takes every candidate
// takes everyday words, one that takes none delivers no command at all.
TEST(CommandRecogniser, DecidesWithTheLayerItsClassifierFileCarries) {
    TempFolder folder;
    const std::string v3 = "orvalis-voice-classifier 3\n";
    std::string offList = Files().Words("en-us", 150, kOffList);
    std::string commands = Files().Words("en-us", 150, kCommands);
    auto hear = [&](const std::string& layer, const std::string& wav) {
        voice::CommandModelFiles files = Model();
        files.classifier = EditedClassifier(folder, "layer.bin", layer, v3);
        return Recognise(wav, files);
    };
    EXPECT_EQ(hear("decision 0 0 0 0 0 0 0 0 0 50\n", offList).size(), kOffList.size());
    EXPECT_TRUE(hear("decision 0 0 0 0 0 0 0 0 0 -50\n", commands).empty());
    // The classifier's likeliest command alone: the commands come out as said.
    EXPECT_EQ(hear("decision 0 0 0 10 0 0 0 0 0 -5\n", commands), kCommands);
}

TEST(CommandRecogniser, HearsTheFirstWordOfAStreamASlowWordAndWordsAfterDigitalSilence) {
    TempFolder folder;
    std::string gap = folder.File("gap.wav"), zeros = folder.File("zeros.wav");
    RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", gap, "trim", "0", "1.2"});
    RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", zeros, "trim", "0", "1"});
    auto padded = [&](const std::string& word, int speed, const std::string& before, const std::string& name) {
        std::string out = folder.File(name + "_speech.wav");
        RunTool({"sox", Word(folder, word, speed), out, "pad", before, "1"});
        return OverNoise(folder, out, "whitenoise", "0.003", name);
    };
    // Words 1.2 s apart over a room's noise that starts after a second of digital silence (a
    // source that sends zeros until it opens): the floor first learnt on the zeros must not
    // make the whole room one long sound.
    std::string words = folder.File("words.wav");
    RunTool({"sox", gap, Word(folder, "back", 150), gap, Word(folder, "home", 150), gap, Word(folder, "cancel", 150),
             gap, words});
    std::string room = folder.File("room.wav");
    RunTool({"sox", zeros, OverNoise(folder, words, "pinknoise", "0.04", "noisy"), room});
    // A microphone that sends a moment of zeros as it opens (a sound server's monitor does),
    // then a faint room, and a word `after` seconds into it.
    auto afterZeros = [&](const std::string& word, const std::string& zeroSeconds, const std::string& after,
                          const std::string& name) {
        std::string lead = folder.File(name + "_zeros.wav"), out = folder.File(name + "_opened.wav");
        RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", lead, "trim", "0", zeroSeconds});
        RunTool({"sox", lead, padded(word, 150, after, name), out});
        return out;
    };
    // A recording that begins with the word in an echoing room with loud noise: the floor falls
    // again and again early on, each time the start is judged anew, and the word must still
    // come out once.
    auto echoing = [&](const std::string& word, int speed, const std::string& name) {
        std::string dry = folder.File(name + "_dry.wav"), wet = folder.File(name + "_wet.wav");
        RunTool({"sox", Word(folder, word, speed), dry, "pad", "0.05", "1"});
        RunTool({"sox", dry, wet, "reverb", "50", "50", "100", "100", "0", "0"});
        return OverNoise(folder, wet, "pinknoise", "0.04", name);
    };
    const struct {
        const char* what;
        std::string wav;
        bool paced;
        std::vector<std::string> heard;
    } cases[] = {
        // A recording that begins with the word: no quiet before it but the start.
        {"begins with the word", padded("favorites", 150, "0.02", "starts"), false, {"favorites"}},
        {"begins with the word", padded("cancel", 150, "0.02", "starts2"), false, {"cancel"}},
        // Said 0.1 s after Start, at speaking pace as from a microphone.
        {"0.1 s after Start", padded("back", 150, "0.1", "afterstart"), true, {"back"}},
        // A slow speaker: "favorites" over 1.3 s.
        {"a slow word", padded("favorites", 80, "1", "slow"), false, {"favorites"}},
        {"digital silence, then a noisy room", room, false, {"back", "home", "cancel"}},
        {"0.1 s of zeros, then a faint room", afterZeros("back", "0.1", "1.2", "zeros1"), false, {"back"}},
        {"0.05 s of zeros, then a faint room", afterZeros("home", "0.05", "1.4", "zeros2"), false, {"home"}},
        {"0.3 s of zeros, then a faint room", afterZeros("cancel", "0.3", "0.6", "zeros3"), false, {"cancel"}},
        {"begins with the word in an echoing, noisy room", echoing("options", 150, "echo1"), false, {"options"}},
        {"begins with the word in an echoing, noisy room", echoing("delete", 150, "echo2"), false, {"delete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        voice::CommandRecognizer recogniser(Model(), voice::AudioSource{c.wav, c.paced});
        std::vector<std::string> heard;
        HearWholeFile(recogniser, heard, 60000);
        EXPECT_EQ(heard, c.heard) << Joined(heard);
    }
}

// Each utterance's features, as a lesson is handed them.
std::vector<std::vector<float>> UtterancesOf(const std::string& wav) {
    voice::CommandRecognizer recogniser(Model(), voice::AudioSource{wav, false});
    std::vector<std::vector<float>> heard;
    std::vector<std::string> phrases;
    recogniser.SetUtteranceHandler([&](const std::vector<float>& f) { heard.push_back(f); });
    HearWholeFile(recogniser, phrases);
    EXPECT_EQ(phrases, std::vector<std::string>{}) << "a lesson delivers no command";
    return heard;
}

TEST(CommandRecogniser, WeighsTheUsersOwnVoiceAsTheFileHoldsIt) {
    const std::string wav = Files().Words("en-us", 150, {"back", "forward"});
    const std::vector<std::vector<float>> taught = UtterancesOf(Files().Words("en-us", 170, {"back", "back", "forward", "forward"}));
    ASSERT_EQ(taught.size(), 4u);
    TempFolder folder;
    voice::CommandModelFiles files = Model();
    files.userVoice = folder.File("MyVoice.bin");
    auto write = [&](const std::vector<std::vector<float>>& back, const std::vector<std::vector<float>>& forward) {
        voice::VoiceTemplates t;
        t.Set("back", back);
        t.Set("forward", forward);
        folder.Write("MyVoice.bin", t.Serialize());
    };
    // What a recogniser reading the file as it is now delivers, and what it says of the file.
    auto hear = [&](std::string* fault = nullptr) {
        voice::CommandRecognizer recogniser(files, voice::AudioSource{wav, false});
        std::vector<std::string> heard;
        HearWholeFile(recogniser, heard);
        if (fault) *fault = recogniser.UserVoiceFault();
        return heard;
    };
    const std::vector<std::string> both = {"back", "forward"};
    // Nothing taught yet (no file): the classifier alone.
    ASSERT_EQ(hear(), both);
    // Taught rightly: the same words.
    write({taught[0], taught[1]}, {taught[2], taught[3]});
    std::string fault = "?";
    EXPECT_EQ(hear(&fault), both);
    EXPECT_EQ(fault, "");
    // Taught the other way round (the user's "back" kept as "forward"): each word is nearer the
    // other's renderings, so neither is taken.
    write({taught[2], taught[3]}, {taught[0], taught[1]});
    EXPECT_EQ(hear(), std::vector<std::string>{});
    // A damaged file: the classifier alone again, and the recogniser says why.
    folder.Write("MyVoice.bin", "orvalis voice 1\nshape 16 96\ntemplates 9\n");
    EXPECT_EQ(hear(&fault), both);
    EXPECT_EQ(fault, "damaged voice templates file");
}

TEST(CommandRecogniser, DeliversNothingWhileInactiveAndHearsAgainWhenActivatedAgain) {
    std::string wav = Files().Words("en-us", 150, kCommands);
    // At speaking pace, as from a microphone.
    voice::CommandRecognizer recogniser(Model(), voice::AudioSource{wav, true});
    ExpectSilentWhileInactiveAndHearingWhenActiveAgain(recogniser);
}

TEST(CommandRecogniser, SaysWhatIsMissingWhenItCannotListen) {
    TempFolder folder;
    folder.Write("broken.bin", "orvalis-voice-classifier 2\nlabels back\tother\nthresholds 0.9 0.5\nweights\n");
    {
        // A download cut short: the first half of the real log-mel model.
        std::ifstream in(Model().melModel, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        folder.Write("half.onnx", bytes.substr(0, bytes.size() / 2));
    }
    voice::CommandModelFiles good = Model();
    auto classifier = [&](const std::string& path) {
        return voice::CommandModelFiles{good.melModel, good.embeddingModel, path, good.secondOpinion};
    };
    struct Case {
        const char* name;
        voice::CommandModelFiles files;
        std::string expected;
    };
    voice::ModelFiles noAcoustic = good.secondOpinion, noWords = good.secondOpinion;
    noAcoustic.acousticModel = "/nonexistent/en-us";
    noWords.languageModel = "/nonexistent/commands.lm";
    const Case cases[] = {
        {"no log-mel model", {"/nonexistent/melspectrogram.onnx", good.embeddingModel, good.classifier, good.secondOpinion}, voice::kNoAcousticModel},
        {"no embedding model", {good.melModel, "/nonexistent/embedding_model.onnx", good.classifier, good.secondOpinion}, voice::kNoAcousticModel},
        {"log-mel model cut short", {folder.File("half.onnx"), good.embeddingModel, good.classifier, good.secondOpinion}, voice::kModelDamaged},
        {"models swapped", {good.embeddingModel, good.melModel, good.classifier, good.secondOpinion}, voice::kModelDamaged},
        {"no classifier", {good.melModel, good.embeddingModel, "/nonexistent/classifier.bin", good.secondOpinion}, voice::kNoCommandModel},
        {"broken classifier", {good.melModel, good.embeddingModel, folder.File("broken.bin"), good.secondOpinion}, voice::kModelDamaged},
        // Weights without the thresholds chosen for them, or with values no probability can be.
        {"classifier of the format before thresholds",
         classifier(EditedClassifier(folder, "v1.bin", "", "orvalis-voice-classifier 1\n")), voice::kModelDamaged},
        {"classifier without thresholds", classifier(EditedClassifier(folder, "none.bin", "")), voice::kModelDamaged},
        {"threshold above one", classifier(EditedClassifier(folder, "above.bin", "thresholds 1.5 0.6\n")), voice::kModelDamaged},
        {"agreement threshold below zero", classifier(EditedClassifier(folder, "below.bin", "thresholds 0.9 -0.1\n")), voice::kModelDamaged},
        {"alone threshold of zero", classifier(EditedClassifier(folder, "zero.bin", "thresholds 0 0.6\n")), voice::kModelDamaged},
        {"thresholds not numbers", classifier(EditedClassifier(folder, "nan.bin", "thresholds nan 0.6\n")), voice::kModelDamaged},
        {"one threshold", classifier(EditedClassifier(folder, "one.bin", "thresholds 0.9\n")), voice::kModelDamaged},
        {"three thresholds", classifier(EditedClassifier(folder, "three.bin", "thresholds 0.9 0.5 0.2\n")), voice::kModelDamaged},
        // The learnt format: its layer's nine weights and bias, finite, and no thresholds.
        {"learnt format with thresholds",
         classifier(EditedClassifier(folder, "v3t.bin", "thresholds 0.9 0.5\n", "orvalis-voice-classifier 3\n")), voice::kModelDamaged},
        {"thresholds format with a layer",
         classifier(EditedClassifier(folder, "v2l.bin", "decision 1 0 0 0 0 0 0 0 0 0\n")), voice::kModelDamaged},
        {"layer short of its bias",
         classifier(EditedClassifier(folder, "v3s.bin", "decision 1 0 0 0 0 0 0 0 0\n", "orvalis-voice-classifier 3\n")), voice::kModelDamaged},
        {"layer with a value too many",
         classifier(EditedClassifier(folder, "v3m.bin", "decision 1 0 0 0 0 0 0 0 0 0 0\n", "orvalis-voice-classifier 3\n")), voice::kModelDamaged},
        {"layer weight not a number",
         classifier(EditedClassifier(folder, "v3n.bin", "decision 1 0 nan 0 0 0 0 0 0 0\n", "orvalis-voice-classifier 3\n")), voice::kModelDamaged},
        {"layer weight beyond a float",
         classifier(EditedClassifier(folder, "v3i.bin", "decision 1 0 1e99 0 0 0 0 0 0 0\n", "orvalis-voice-classifier 3\n")), voice::kModelDamaged},
        {"no second opinion's acoustic model", {good.melModel, good.embeddingModel, good.classifier, noAcoustic}, voice::kNoAcousticModel},
        {"no second opinion's word model", {good.melModel, good.embeddingModel, good.classifier, noWords}, voice::kNoCommandModel},
    };
    ExpectEachCannotListen<voice::CommandRecognizer>(cases, good);
}

TEST(CommandRecogniser, WithoutSoundServerOrMicrophoneItSaysSoAndStaysInactive) {
    voice::CommandRecognizer recogniser(Model());
    ExpectNoSoundServerFound(recogniser);
}

TEST(CommandRecogniser, OnASoundServerWithoutAMicrophoneItSaysNoneIsFoundAndWhenOneIsUnpluggedThatItStopped) {
    voice::CommandRecognizer recogniser(Model());
    ExpectMicrophoneNotFoundThenLost(recogniser);
}

}  // namespace
}  // namespace orvalis::testing
