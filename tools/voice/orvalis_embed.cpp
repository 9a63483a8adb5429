// orvalis-embed: the recogniser's speech features of a sound, for the training recipe and the
// tests. Reads 16-bit little-endian mono samples at 16 kHz on standard input, writes 32-bit
// floats on standard output:
//   orvalis-embed MODELS            an embedding (96 values) every 80 ms
//   orvalis-embed --mel MODELS      the scaled log-mel frames (32 values) every 10 ms
//   orvalis-embed --utterances MODELS
//                                   each isolated utterance the recogniser would classify:
//                                   its first and last speech frame and the frame at which it
//                                   ended, then its 16 x 96 embedding values
//   --warp FACTOR (before MODELS)   the log-mel frames stretched along their bands by FACTOR
//                                   first (vocal tract length perturbation, for training)
// MODELS: the folder of melspectrogram.onnx and embedding_model.onnx.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "voice/inference/speech_front_end.h"
#include "voice/inference/utterances.h"

namespace {

using namespace orvalis::voice;

struct Options {
    bool mel = false, utterances = false;
    float warp = 1.0f;
    std::string models;
};

// The options, then MODELS last; false when they are not that.
bool ReadArguments(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mel") == 0) {
            o.mel = true;
        } else if (std::strcmp(argv[i], "--utterances") == 0) {
            o.utterances = true;
        } else if (std::strcmp(argv[i], "--warp") == 0 && i + 2 < argc) {
            char* end = nullptr;
            o.warp = std::strtof(argv[++i], &end);
            if (*end || !(o.warp >= 0.5f && o.warp <= 2.0f)) return false;
        } else {
            break;
        }
    }
    if (i != argc - 1 || (o.mel && o.utterances)) return false;
    o.models = argv[i];
    return true;
}

// Each utterance: its first and last speech frame and its end frame, then its features.
void WriteUtterance(const Utterance& u) {
    float where[3] = {static_cast<float>(u.firstFrame), static_cast<float>(u.lastFrame),
                      static_cast<float>(u.endFrame)};
    std::fwrite(where, sizeof(float), 3, stdout);
    std::fwrite(u.features.data(), sizeof(float), u.features.size(), stdout);
}

// Standard input through the front end, what the options ask for on standard output.
int Run(const FrontEndModels& models, const Options& o) {
    SpeechFrontEnd frontEnd(models);
    frontEnd.SetFrameWarp(o.warp);
    UtteranceFinder finder(WriteUtterance);
    auto onEmbedding = [&](const std::vector<float>& e) {
        if (o.utterances)
            finder.Embedding(e);
        else if (!o.mel)
            std::fwrite(e.data(), sizeof(float), e.size(), stdout);
    };
    auto onFrame = [&](const float* frame) {
        if (o.utterances) finder.Frame(frame);
        if (o.mel) std::fwrite(frame, sizeof(float), kMelBands, stdout);
    };
    std::vector<int16_t> buffer(4096);
    size_t n;
    while ((n = std::fread(buffer.data(), sizeof(int16_t), buffer.size(), stdin)) > 0)
        frontEnd.Push(buffer.data(), n, onEmbedding, onFrame);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: orvalis-embed [--mel | --utterances] [--warp FACTOR] MODELS < SAMPLES > FEATURES\n");
        return 2;
    }
    FrontEndModels models;
    std::string error;
    if (!models.Load(options.models, error)) {
        std::fprintf(stderr, "orvalis-embed: %s\n", error.c_str());
        return 1;
    }
    return Run(models, options);
}
