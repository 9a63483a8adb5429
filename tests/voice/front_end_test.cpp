// The speech front end run by our own code against ONNX Runtime on real speech (espeak-ng),
// the model reader on broken files, and the endpointing on words and on a human phrase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_folder.h"
#include "voice/inference/onnx_graph.h"
#include "voice/inference/speech_front_end.h"
#include "voice/inference/utterances.h"

namespace orvalis::testing {
namespace {

const std::string kModels = std::string(ORVALIS_PROGRAM_DIR) + "/voice";

// Takes the bytes in the machine's own order. An odd last byte is dropped: 7 bytes give 3 samples
// and 6 bytes are copied. A file that cannot be opened gives an empty vector.
std::vector<int16_t> ReadSamples(const std::string& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// As ReadSamples, with four bytes to a value: 10 bytes give 2 floats and the last 2 bytes are
// dropped.
std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

// `text` spoken by espeak-ng over a faint noise floor: 16 kHz 16-bit samples, no header.
std::string Speak(TempFolder& folder, const std::string& voice, const std::string& text) {
    // The names are fixed, so each call overwrites the files of the one before; use the returned
    // file before calling again with the same folder.
    std::string wav = folder.File("speech.wav"), noise = folder.File("noise.wav"), raw = folder.File("speech.raw");
    EXPECT_EQ(RunCommand({"espeak-ng", "-v", voice, "-w", wav, text}).exitStatus, 0);
    std::string padded = folder.File("padded.wav");
    // Brings the speech to the rate and format the front end is fed, with a second of silence on
    // both sides so that the word has a clear start and end.
    EXPECT_EQ(RunCommand({"sox", wav, "-r", "16000", "-c", "1", "-b", "16", padded, "pad", "1", "1"}).exitStatus, 0);
    // soxi prints the length in seconds followed by a line break, which g_strstrip removes below
    // before sox gets it as an argument.
    std::string seconds = RunCommand({"soxi", "-D", padded}).out;
    // -R makes sox use the same random numbers on each run, so the noise is repeatable. A volume
    // of 0.003 is about 98 steps of the 16-bit range.
    EXPECT_EQ(RunCommand({"sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", noise, "synth", g_strstrip(seconds.data()),
                          "whitenoise", "vol", "0.003"})
                  .exitStatus,
              0);
    EXPECT_EQ(RunCommand({"sox", "-m", padded, noise, "-t", "raw", "-e", "signed-integer", "-b", "16", raw}).exitStatus, 0);
    return raw;
}

// Both vectors are flat: frames or embeddings lie one after another with no separators.
struct Features {
    std::vector<float> mel, embeddings;
};

// Feeds the samples in steps of piece and collects what the callbacks deliver. The last step is
// shortened: 1000 samples in pieces of 333 go in as 333, 333, 333 and 1. For a non-empty input
// piece must be above 0, or the loop would not advance.
Features Ours(const voice::FrontEndModels& models, const std::vector<int16_t>& samples, size_t piece) {
    voice::SpeechFrontEnd frontEnd(models);
    Features f;
    for (size_t at = 0; at < samples.size(); at += piece)
        frontEnd.Push(
            samples.data() + at, std::min(piece, samples.size() - at),
            [&](const std::vector<float>& e) { f.embeddings.insert(f.embeddings.end(), e.begin(), e.end()); },
            [&](const float* frame) { f.mel.insert(f.mel.end(), frame, frame + voice::kMelBands); });
    return f;
}

// Largest |ours - reference|, and the largest |reference|.
std::pair<float, float> Difference(const std::vector<float>& ours, const std::vector<float>& ref) {
    float most = 0, scale = 0;
    // Compares the common length alone, so the caller has to check that the sizes are equal first.
    for (size_t i = 0; i < ours.size() && i < ref.size(); ++i) {
        most = std::max(most, std::fabs(ours[i] - ref[i]));
        scale = std::max(scale, std::fabs(ref[i]));
    }
    return {most, scale};
}

TEST(SpeechFrontEnd, MatchesOnnxRuntimeOnRealSpeech) {
    voice::FrontEndModels models;
    std::string error;
    ASSERT_TRUE(models.Load(kModels, error)) << error;
    TempFolder folder;
    for (const char* voice : {"en-us", "en+f3"}) {
        SCOPED_TRACE(voice);
        std::string raw = Speak(folder, voice, "open the favorites, then go back home and save it");
        std::string mel = folder.File("ort_mel.f32"), emb = folder.File("ort_emb.f32");
        // The script runs the same model folder and the same samples through ONNX Runtime and
        // leaves its results in the two files read below.
        CommandResult ort = RunCommand({"node", ORVALIS_TEST_SOURCE_DIR "/ort_reference.js", ORVALIS_ONNXRUNTIME_NODE,
                                        kModels, raw, mel, emb});
        ASSERT_EQ(ort.exitStatus, 0) << ort.err;
        std::vector<int16_t> samples = ReadSamples(raw);
        // Pieces of any size give the same features: one sample, an odd size, the whole.
        for (size_t piece : {size_t{1}, size_t{333}, samples.size()}) {
            // A new front end is made for each piece size, so no state carries over from the
            // previous run.
            Features ours = Ours(models, samples, piece);
            std::vector<float> refMel = ReadFloats(mel), refEmb = ReadFloats(emb);
            ASSERT_EQ(ours.mel.size(), refMel.size());
            ASSERT_EQ(ours.embeddings.size(), refEmb.size());
            // Equal sizes would also hold for two empty results; more than 20 embeddings show that
            // there was something to compare.
            ASSERT_GT(refEmb.size(), 20u * voice::kEmbeddingSize);
            // Tolerance: float rounding of a different order of sums. The scaled log-mel values
            // span about -6..12 and the embeddings about -60..60; measured differences are
            // below 1e-4.
            auto [melDiff, melScale] = Difference(ours.mel, refMel);
            auto [embDiff, embScale] = Difference(ours.embeddings, refEmb);
            EXPECT_LT(melDiff, 1e-3f) << "log-mel values up to " << melScale;
            EXPECT_LT(embDiff, 1e-3f) << "embedding values up to " << embScale;
            // Guards against a reference of near-zero values, which would make the small
            // difference meaningless.
            EXPECT_GT(embScale, 1.0f);
        }
    }
}

// The damaged files are made from a real model where possible, and both loaders must refuse each
// of them. The embedding loader must also give a reason.
TEST(SpeechFrontEnd, RefusesFilesThatAreNotItsModels) {
    TempFolder folder;
    std::ifstream in(kModels + "/embedding_model.onnx", std::ios::binary);
    std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(model.size(), 1000u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The file with one byte missing is the closest to a valid model: the reader has to notice the
    // end of the data, not just a wrong beginning.
    const Case cases[] = {
        {"empty", ""},
        {"cut short", model.substr(0, model.size() / 2)},
        {"one byte short", model.substr(0, model.size() - 1)},
        {"text", "this is not a model\n"},
        {"a length past the end", std::string("\x3a\xff\xff\xff\xff\x0f", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(c.name) + ".onnx";
        folder.Write(name, c.bytes);
        std::string path = folder.File(name);
        voice::SpeechEmbedding embedding;
        voice::LogMel mel;
        std::string error;
        EXPECT_FALSE(embedding.Load(path, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(mel.Load(path, error));
    }
    // Each model is refused as the other.
    voice::LogMel mel;
    std::string error;
    // Both files are valid models, so the refusal depends on checking the contents and not merely
    // on being able to read them.
    EXPECT_FALSE(mel.Load(kModels + "/embedding_model.onnx", error));
    voice::SpeechEmbedding embedding;
    EXPECT_FALSE(embedding.Load(kModels + "/melspectrogram.onnx", error));
}

// A model's file, parsed, changed as a damaged file could change it.
struct Damaged {
    const char* name;
    std::function<void(voice::OnnxGraph&)> damage;
};

// Each damaged copy of `good` is refused by a fresh `Model`, which says why and then computes
// nothing (`computesNothing`).
template <class Model, size_t N>
void ExpectEachRefused(const voice::OnnxGraph& good, const Damaged (&cases)[N], bool (*computesNothing)(const Model&)) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voice::OnnxGraph graph = good;
        c.damage(graph);
        Model model;
        std::string error;
        EXPECT_FALSE(model.Load(graph, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(computesNothing(model));
    }
}

// The real models, parsed, then changed as a damaged file could change them: the loader says no
// and reads nothing that is not there (the sanitizer build sees any read past a tensor's data).
TEST(SpeechFrontEnd, RefusesDamagedModelsWithoutReadingPastTheirData) {
    voice::OnnxGraph melModel, embeddingModel;
    std::string error;
    ASSERT_TRUE(voice::LoadOnnx(kModels + "/melspectrogram.onnx", melModel, error)) << error;
    ASSERT_TRUE(voice::LoadOnnx(kModels + "/embedding_model.onnx", embeddingModel, error)) << error;
    auto asIntegers = [](voice::OnnxTensor& t) {
        t.ints.assign(t.floats.size(), 1);
        t.floats.clear();
    };
    auto constant = [](voice::OnnxGraph& g, const voice::OnnxNode& node, size_t input) -> voice::OnnxTensor& {
        return g.constants.at(node.inputs.at(input));
    };
    auto firstConv = [](voice::OnnxGraph& g) -> voice::OnnxNode& {
        for (auto& n : g.nodes)
            if (n.op == "Conv") return n;
        throw std::runtime_error("no Conv");
    };
    const Damaged melCases[] = {
        {"Fourier weights stored as integers", [&](voice::OnnxGraph& g) { asIntegers(constant(g, g.nodes[2], 1)); }},
        {"Fourier weights without dimensions", [&](voice::OnnxGraph& g) { constant(g, g.nodes[2], 1).dims.clear(); }},
        {"imaginary weights cut short", [&](voice::OnnxGraph& g) { constant(g, g.nodes[3], 1).floats.resize(100); }},
        {"mel matrix stored as integers", [&](voice::OnnxGraph& g) { asIntegers(constant(g, g.nodes[15], 1)); }},
        {"mel matrix of another shape", [&](voice::OnnxGraph& g) { constant(g, g.nodes[15], 1).dims = {4096, 32}; }},
        {"Conv without inputs", [&](voice::OnnxGraph& g) { g.nodes[3].inputs.clear(); }},
        {"Pow without its exponent", [&](voice::OnnxGraph& g) { g.nodes[11].inputs.resize(1); }},
        {"Clip floor missing", [&](voice::OnnxGraph& g) { g.constants.erase(g.nodes[16].inputs.at(1)); }},
        {"Clip floor of zero", [&](voice::OnnxGraph& g) { constant(g, g.nodes[16], 1).floats = {0.0f}; }},
    };
    ExpectEachRefused<voice::LogMel>(melModel, melCases, [](const voice::LogMel& mel) {
        return mel.Compute(std::vector<float>(2048, 1.0f).data(), 2048).empty();
    });
    const Damaged embeddingCases[] = {
        {"weights stored as integers", [&](voice::OnnxGraph& g) { asIntegers(constant(g, firstConv(g), 1)); }},
        {"weights cut short", [&](voice::OnnxGraph& g) { constant(g, firstConv(g), 1).floats.resize(10); }},
        {"a kernel of no rows", [&](voice::OnnxGraph& g) {
             auto& w = constant(g, firstConv(g), 1);
             w.dims[2] = 0;
             w.floats.clear();
         }},
        {"a kernel taller than the window", [&](voice::OnnxGraph& g) {
             auto& w = constant(g, firstConv(g), 1);
             w.dims[2] = 200;
             w.floats.assign(static_cast<size_t>(w.dims[0] * w.dims[1] * w.dims[2] * w.dims[3]), 0.5f);
         }},
        {"padding wider than the kernel", [&](voice::OnnxGraph& g) { firstConv(g).ints["pads"] = {0, 1000, 0, 1000}; }},
        {"bias stored as integers", [&](voice::OnnxGraph& g) { asIntegers(constant(g, firstConv(g), 2)); }},
        {"Max floor stored as an integer", [&](voice::OnnxGraph& g) {
             for (auto& n : g.nodes)
                 if (n.op == "Max")
                     for (auto& in : n.inputs)
                         if (g.constants.count(in)) asIntegers(g.constants.at(in));
         }},
    };
    ExpectEachRefused<voice::SpeechEmbedding>(embeddingModel, embeddingCases, [](const voice::SpeechEmbedding& e) {
        return e.Embed(std::vector<float>(voice::kEmbeddingFrames * voice::kMelBands, 0.0f).data()).empty();
    });
    // Undamaged, both load from the parsed graphs.
    voice::LogMel mel;
    EXPECT_TRUE(mel.Load(melModel, error)) << error;
    voice::SpeechEmbedding embedding;
    EXPECT_TRUE(embedding.Load(embeddingModel, error)) << error;
    EXPECT_EQ(embedding.Embed(std::vector<float>(voice::kEmbeddingFrames * voice::kMelBands, 0.0f).data()).size(),
              static_cast<size_t>(voice::kEmbeddingSize));
}

// Passes frames and embeddings from one front end to the finder, which needs both. Nothing is
// flushed after Push, so an utterance must end within the samples; the added second of silence
// gives it room to do so.
std::vector<voice::Utterance> Utterances(const std::string& raw) {
    voice::FrontEndModels models;
    std::string error;
    EXPECT_TRUE(models.Load(kModels, error)) << error;
    std::vector<voice::Utterance> found;
    voice::UtteranceFinder finder([&](const voice::Utterance& u) { found.push_back(u); });
    voice::SpeechFrontEnd frontEnd(models);
    std::vector<int16_t> samples = ReadSamples(raw);
    frontEnd.Push(samples.data(), samples.size(), [&](const std::vector<float>& e) { finder.Embedding(e); },
                  [&](const float* f) { finder.Frame(f); });
    return found;
}

// The training recipe's vocal tract warp (orvalis-embed --warp): a shorter tract (factor above
// one) moves a tone's band up, a longer one down; the top band stays; at one, and without the
// warp, the frames are the program's own.
TEST(SpeechFrontEnd, WarpsTheLogMelFramesAlongTheirBandsForTraining) {
    voice::FrontEndModels models;
    std::string error;
    ASSERT_TRUE(models.Load(kModels, error)) << error;
    std::vector<int16_t> tone(voice::kSampleRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * i / voice::kSampleRate));
    auto frames = [&](float warp, bool set) {
        voice::SpeechFrontEnd frontEnd(models);
        if (set) frontEnd.SetFrameWarp(warp);
        std::vector<std::vector<float>> out;
        frontEnd.Push(tone.data(), tone.size(), [](const std::vector<float>&) {},
                      [&](const float* f) { out.emplace_back(f, f + voice::kMelBands); });
        return out;
    };
    auto peak = [](const std::vector<float>& f) { return std::max_element(f.begin(), f.end()) - f.begin(); };
    const auto plain = frames(1.0f, false);
    ASSERT_GT(plain.size(), 50u);
    EXPECT_EQ(frames(1.0f, true), plain);
    const auto shorter = frames(1.15f, true), longer = frames(0.85f, true);
    ASSERT_EQ(shorter.size(), plain.size());
    EXPECT_GT(peak(shorter[50]), peak(plain[50]));
    EXPECT_LT(peak(longer[50]), peak(plain[50]));
    EXPECT_EQ(shorter[50].back(), plain[50].back());
    EXPECT_EQ(longer[50].back(), plain[50].back());
}

TEST(Endpointing, FindsEachWordSaidAloneAndNoPhrase) {
    TempFolder folder;
    for (const char* word : {"back", "favorites", "OK", "disable"}) {
        SCOPED_TRACE(word);
        std::vector<voice::Utterance> found = Utterances(Speak(folder, "en-us", word));
        // ASSERT, because the lines below read found[0].
        ASSERT_EQ(found.size(), 1u);
        // The features are flat and of fixed length, however long the word was: "OK" and
        // "favorites" give the same number of values.
        EXPECT_EQ(found[0].features.size(), static_cast<size_t>(voice::kUtteranceEmbeddings * voice::kEmbeddingSize));
        // Found within a few tenths of a second of the word's end.
        EXPECT_LE(found[0].endFrame - found[0].lastFrame, voice::UtteranceFinder::kHangover + 1);
    }
    // A person saying "go forward ten meters": one long utterance, no command-length one.
    std::string raw = folder.File("goforward.raw");
    // Input and output are both headerless, so this step just adds the silence at each end.
    EXPECT_EQ(RunCommand({"sox", "-t", "raw", "-r", "16000", "-e", "signed-integer", "-b", "16", "-c", "1",
                          "/usr/share/pocketsphinx/test/data/goforward.raw", "-t", "raw", raw, "pad", "1", "1"})
                  .exitStatus,
              0);
    // The phrase must be dropped as a whole, not cut into pieces that could pass for single words.
    EXPECT_EQ(Utterances(raw).size(), 0u);
}

// A word in a room that opened after digital silence, its echo dying slowly: the floor learnt on
// the silence makes the room, the word and its echo one long sound, until that sound outlasts
// any word and the floor is lifted to the room's. The word, found then in the frames judged
// again, stands alone (the silence came before the room) and is read from the embeddings up to
// where it ended, not from the latest. Frames of made-up loudness; each embedding holds the
// number of the last frame it covers.
TEST(Endpointing, AWordFoundOnceTheRoomIsLearntIsReadAsWhereItEnded) {
    std::vector<voice::Utterance> found;
    voice::UtteranceFinder finder([&](const voice::Utterance& u) { found.push_back(u); });
    auto loudness = [](int f) {
        if (f < 30) return 2.0f;                                      // digital silence
        if (f < 60) return 5.0f;                                      // the room
        if (f < 90) return 9.0f;                                      // the word
        return std::max(5.0f, 9.0f - 0.06f * static_cast<float>(f - 89));  // its echo, then the room
    };
    for (int f = 0; f < 400; ++f) {
        std::vector<float> frame(voice::kMelBands, loudness(f));
        finder.Frame(frame.data());
        if ((f + 1) % voice::kEmbeddingStep == 0)
            finder.Embedding(std::vector<float>(voice::kEmbeddingSize, static_cast<float>(f)));
    }
    ASSERT_EQ(found.size(), 1u);
    const voice::Utterance& u = found[0];
    EXPECT_EQ(u.firstFrame, 60);
    EXPECT_GT(u.lastFrame, 120);
    EXPECT_LT(u.lastFrame, 150);
    ASSERT_EQ(u.features.size(), static_cast<size_t>(voice::kUtteranceEmbeddings * voice::kEmbeddingSize));
    // Consecutive embeddings, the last the first that covers the frame where the word ended.
    for (int i = 0; i < voice::kUtteranceEmbeddings; ++i) {
        float covers = u.features[static_cast<size_t>(i * voice::kEmbeddingSize)];
        EXPECT_EQ(covers, u.features.back() - static_cast<float>((voice::kUtteranceEmbeddings - 1 - i) * voice::kEmbeddingStep));
    }
    EXPECT_GE(u.features.back(), static_cast<float>(u.endFrame));
    EXPECT_LT(u.features.back(), static_cast<float>(u.endFrame + voice::kEmbeddingStep));
}

}  // namespace
}  // namespace orvalis::testing
