#include "voice/inference/log_mel.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

bool LogMel::Load(const std::string& path, std::string& error) {
    return LoadOnnxModel(
        path, [this](const OnnxGraph& graph, std::string& why) { return Load(graph, why); }, error);
}

bool LogMel::Load(const OnnxGraph& graph, std::string& error) {
    // The model's operators, in order; the constants are read from the nodes that use them.
    const std::vector<std::string> expected = {"Constant", "Unsqueeze", "Conv",     "Conv",     "Constant", "Unsqueeze",
                                               "Transpose", "Constant", "Unsqueeze", "Transpose", "Constant", "Pow",
                                               "Constant", "Pow",      "Add",       "MatMul",    "Clip",     "Log",
                                               "Constant", "Mul",      "Constant",  "Div",       "Constant", "Sub",
                                               "ReduceMax", "Constant", "Sub",      "Cast",      "Clip"};
    std::vector<std::string> ops;
    for (const auto& n : graph.nodes) ops.push_back(n.op);
    if (ops != expected) {
        real_.resize(0, 0);
        error = "not the log-mel model this code runs";
        return false;
    }
    const auto& nodes = graph.nodes;
    auto weights = [&](const OnnxNode& conv, int64_t bins, Eigen::MatrixXf& m) {
        auto strides = conv.ints.find("strides");
        return strides != conv.ints.end() && strides->second == std::vector<int64_t>{kMelHop} &&
               Matrix(graph, Input(conv, 1), {bins, 1, kMelWindow}, m);
    };
    // Read whole into locals first: a model refused half-way leaves no half model behind.
    real_.resize(0, 0);
    const int64_t bins = Bins(graph, nodes[2]);
    // MatMul: power (frames x bins) times melW (bins x bands); kept as bands x bins here.
    Eigen::MatrixXf real, imag, melW;
    if (bins <= 0 || !weights(nodes[2], bins, real) || !weights(nodes[3], bins, imag) ||
        !Matrix(graph, Input(nodes[15], 1), {bins, 32}, melW)) {
        error = "unexpected log-mel weights";
        return false;
    }
    bool ok = true;
    for (int pow : {11, 13})
        if (Scalar(graph, Input(nodes[pow], 1), ok) != 2.0f) ok = false;
    const float floorPower = Scalar(graph, Input(nodes[16], 1), ok);
    const float mul = Scalar(graph, Input(nodes[19], 1), ok);
    const float div = Scalar(graph, Input(nodes[21], 1), ok);
    const float offset = Scalar(graph, Input(nodes[23], 1), ok);
    const float range = Scalar(graph, Input(nodes[26], 1), ok);
    if (!ok || div == 0 || !(floorPower > 0)) {
        error = "unexpected log-mel constants";
        return false;
    }
    real_ = std::move(real);
    imag_ = std::move(imag);
    mel_ = melW.transpose();
    floorPower_ = floorPower;
    scale_ = mul / div;
    offset_ = offset;
    range_ = range;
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
