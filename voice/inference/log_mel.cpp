#include "voice/inference/log_mel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "voice/inference/onnx_graph.h"

namespace orvalis::voice {

namespace {

// The constant named `name`, when it is one float.
float Scalar(const OnnxGraph& graph, const std::string& name, bool& ok) {
    auto it = graph.constants.find(name);
    if (it == graph.constants.end() || it->second.floats.size() != 1 || !std::isfinite(it->second.floats[0])) {
        ok = false;
        return 0;
    }
    return it->second.floats[0];
}

// Input `i` of `node`; "" (no constant has that name) when the node has fewer.
const std::string& Input(const OnnxNode& node, size_t i) {
    static const std::string none;
    return i < node.inputs.size() ? node.inputs[i] : none;
}

// The float constant named `name` as a rows x cols matrix (stored row after row), when it is
// one of that shape: a damaged file may give any shape, or integers where floats belong.
bool Matrix(const OnnxGraph& graph, const std::string& name, const std::vector<int64_t>& dims, Eigen::MatrixXf& m) {
    auto it = graph.constants.find(name);
    if (it == graph.constants.end() || it->second.dims != dims || dims.empty()) return false;
    const int64_t rows = dims.front();
    const int64_t cols = dims.back();
    if (rows <= 0 || cols <= 0 || it->second.floats.size() != static_cast<size_t>(rows * cols)) return false;
    m = Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(it->second.floats.data(), rows, cols);
    return true;
}

// The number of frequency bins of a Conv's weights (bins x 1 x kMelWindow); 0 when there are none.
int64_t Bins(const OnnxGraph& graph, const OnnxNode& conv) {
    auto it = graph.constants.find(Input(conv, 1));
    if (it == graph.constants.end() || it->second.dims.size() != 3) return 0;
    return it->second.dims[0];
}

// The model's operators, in order; the constants are read from the nodes that use them.
const char* const kOperators[] = {"Constant", "Unsqueeze", "Conv",     "Conv",     "Constant", "Unsqueeze",
                                  "Transpose", "Constant", "Unsqueeze", "Transpose", "Constant", "Pow",
                                  "Constant", "Pow",      "Add",       "MatMul",    "Clip",     "Log",
                                  "Constant", "Mul",      "Constant",  "Div",       "Constant", "Sub",
                                  "ReduceMax", "Constant", "Sub",      "Cast",      "Clip"};

bool HasTheOperators(const OnnxGraph& graph) {
    if (graph.nodes.size() != std::size(kOperators)) return false;
    for (size_t i = 0; i < graph.nodes.size(); ++i)
        if (graph.nodes[i].op != kOperators[i]) return false;
    return true;
}

// A Fourier transform Conv's weights (bins x 1 x kMelWindow, moved kMelHop samples a frame).
bool ConvWeights(const OnnxGraph& graph, const OnnxNode& conv, int64_t bins, Eigen::MatrixXf& m) {
    auto strides = conv.ints.find("strides");
    return strides != conv.ints.end() && strides->second == std::vector<int64_t>{kMelHop} &&
           Matrix(graph, Input(conv, 1), {bins, 1, kMelWindow}, m);
}

// The numbers after the mel bands: the power's floor, 10 / ln 10 as a product and a quotient,
// the offset and the range below the loudest value.
struct Constants {
    float floorPower = 0, mul = 0, div = 0, offset = 0, range = 0;
};

bool ReadConstants(const OnnxGraph& graph, Constants& c) {
    const auto& nodes = graph.nodes;
    bool ok = true;
    for (int pow : {11, 13})
        if (Scalar(graph, Input(nodes[pow], 1), ok) != 2.0f) ok = false;
    c.floorPower = Scalar(graph, Input(nodes[16], 1), ok);
    c.mul = Scalar(graph, Input(nodes[19], 1), ok);
    c.div = Scalar(graph, Input(nodes[21], 1), ok);
    c.offset = Scalar(graph, Input(nodes[23], 1), ok);
    c.range = Scalar(graph, Input(nodes[26], 1), ok);
    return ok && c.div != 0 && c.floorPower > 0;
}

}  // namespace

bool LogMel::Load(const std::string& path, std::string& error) {
    return LoadOnnxModel(
        path, [this](const OnnxGraph& graph, std::string& why) { return Load(graph, why); }, error);
}

bool LogMel::Load(const OnnxGraph& graph, std::string& error) {
    // Read whole into locals first: a model refused half-way leaves no half model behind.
    real_.resize(0, 0);
    if (!HasTheOperators(graph)) {
        error = "not the log-mel model this code runs";
        return false;
    }
    const auto& nodes = graph.nodes;
    const int64_t bins = Bins(graph, nodes[2]);
    // MatMul: power (frames x bins) times melW (bins x bands); kept as bands x bins here.
    Eigen::MatrixXf real, imag, melW;
    if (bins <= 0 || !ConvWeights(graph, nodes[2], bins, real) || !ConvWeights(graph, nodes[3], bins, imag) ||
        !Matrix(graph, Input(nodes[15], 1), {bins, 32}, melW)) {
        error = "unexpected log-mel weights";
        return false;
    }
    Constants c;
    if (!ReadConstants(graph, c)) {
        error = "unexpected log-mel constants";
        return false;
    }
    real_ = std::move(real);
    imag_ = std::move(imag);
    mel_ = melW.transpose();
    floorPower_ = c.floorPower;
    scale_ = c.mul / c.div;
    offset_ = c.offset;
    range_ = c.range;
    return true;
}

std::vector<float> LogMel::Compute(const float* samples, size_t count) const {
    if (count < static_cast<size_t>(kMelWindow) || real_.cols() != kMelWindow) return {};  // too short, or no model
    int frames = static_cast<int>((count - kMelWindow) / kMelHop + 1);
    // Overlapping frames as the columns of one matrix, without copying.
    Eigen::Map<const Eigen::MatrixXf, 0, Eigen::OuterStride<>> framed(samples, kMelWindow, frames,
                                                                      Eigen::OuterStride<>(kMelHop));
    Eigen::MatrixXf re = real_ * framed, im = imag_ * framed;
    Eigen::MatrixXf power = re.array().square() + im.array().square();
    Eigen::MatrixXf bands = mel_ * power;  // bands x frames
    std::vector<float> out(static_cast<size_t>(frames) * bands.rows());
    float loudest = -1e30f;
    for (int f = 0; f < frames; ++f)
        for (int b = 0; b < bands.rows(); ++b) {
            float v = std::log(std::max(bands(b, f), floorPower_)) * scale_ - offset_;
            out[static_cast<size_t>(f) * bands.rows() + b] = v;
            loudest = std::max(loudest, v);
        }
    for (float& v : out) v = std::max(v, loudest - range_);
    return out;
}

}  // namespace orvalis::voice
