#pragma once
// The speech embedding network (embedding_model.onnx): 76 log-mel frames of 32 bands in, 96
// values out, run by our own code for exactly the operators the model uses (Conv, LeakyRelu,
// Max, MaxPool, Reshape).
//
// Every convolution is "valid" in time and every pooling step halves time at most, three times
// over: moving the window 8 frames on moves every layer's rows by a whole number of rows. The
// stream below therefore keeps each layer's rows and computes only the new ones, a ninth of
// the work of running the network on each window afresh, with the same result.
#include <Eigen/Core>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace orvalis::voice {

struct OnnxGraph;

inline constexpr int kMelBands = 32;
inline constexpr int kEmbeddingFrames = 76;  // mel frames per embedding
inline constexpr int kEmbeddingStep = 8;     // mel frames between two embeddings (80 ms)
inline constexpr int kEmbeddingSize = 96;

using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

struct EmbeddingLayer {
    bool pool = false;
    int inChannels = 0, outChannels = 0, inWidth = 0, outWidth = 0;
    int kernelH = 1, kernelW = 1, padW = 0;  // convolution; pooling: its window (= its stride)
    std::vector<RowMatrix> weights;           // per kernel row: outChannels x (inChannels*kernelW)
    Eigen::VectorXf bias;
    bool activate = false;  // LeakyRelu(alpha), then max with `floor`
    float alpha = 0, floor = 0;
};

class SpeechEmbedding {
public:
    // False with `error` set when the file is missing, damaged or not the network this code runs.
    bool Load(const std::string& path, std::string& error);
    // The same from a parsed model (`error` then names no file).
    bool Load(const OnnxGraph& graph, std::string& error);
    const std::vector<EmbeddingLayer>& Layers() const { return layers_; }

    // The embedding of one window of kEmbeddingFrames frames (frame after frame, kMelBands each).
    std::vector<float> Embed(const float* frames) const;

private:
    std::vector<EmbeddingLayer> layers_;
};

// Mel frames in, an embedding out every kEmbeddingStep frames once kEmbeddingFrames are in.
class EmbeddingStream {
public:
    explicit EmbeddingStream(const SpeechEmbedding& model);
    // Adds one frame; true when it completes a window, whose embedding is then in `out`.
    bool Push(const float* frame, std::vector<float>& out);
    void Reset();

private:
    // Row `row` of layer `layer`'s output (layer -1: the mel frames).
    const RowMatrix& Row(int layer, int64_t row);
    void Compute(int layer, int64_t row, RowMatrix& out);

    const SpeechEmbedding& model_;
    struct Rows {
        int64_t first = 0;  // index of rows.front()
        std::deque<RowMatrix> rows;
    };
    std::vector<Rows> rows_;  // [0]: mel frames, [i + 1]: layer i's output
    int64_t frames_ = 0;
    RowMatrix columns_;  // scratch
};

}  // namespace orvalis::voice
