// orvalis-embed: the recogniser's speech features of a sound, for the training recipe and the
// tests. Reads 16-bit little-endian mono samples at 16 kHz on standard input, writes 32-bit
// floats on standard output:
//   orvalis-embed MODELS            an embedding (96 values) every 80 ms
//   orvalis-embed --mel MODELS      the scaled log-mel frames (32 values) every 10 ms
// MODELS: the folder of melspectrogram.onnx and embedding_model.onnx.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "voice/frontend/speech_front_end.h"

int main(int argc, char** argv) {
    using namespace orvalis::voice;
    bool mel = argc == 3 && std::strcmp(argv[1], "--mel") == 0;
    if (argc != 2 && !mel) {
        std::fprintf(stderr, "usage: orvalis-embed [--mel] MODELS < SAMPLES > FEATURES\n");
        return 2;
    }
    FrontEndModels models;
    std::string error;
    if (!models.Load(argv[argc - 1], error)) {
        std::fprintf(stderr, "orvalis-embed: %s\n", error.c_str());
        return 1;
    }
    SpeechFrontEnd frontEnd(models);
    std::vector<int16_t> buffer(4096);
    size_t n;
    auto onEmbedding = [&](const std::vector<float>& e) {
        if (!mel) std::fwrite(e.data(), sizeof(float), e.size(), stdout);
    };
    auto onFrame = [&](const float* frame) {
        if (mel) std::fwrite(frame, sizeof(float), kMelBands, stdout);
    };
    while ((n = std::fread(buffer.data(), sizeof(int16_t), buffer.size(), stdin)) > 0)
        frontEnd.Push(buffer.data(), n, onEmbedding, onFrame);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
