/*
 * Computes decibel mel bands from samples with matrices and constants taken out of an ONNX file.
 * Load accepts just one operator sequence, which lets it find each constant by node position;
 * Compute then needs no graph and works on whole matrices, one column per frame. The last step
 * clamps against the loudest value of the call, so cutting the same samples into several calls can
 * change the output.
 */
#include "voice/frontend/log_mel.h"

#include <algorithm>
#include <cmath>

#include "voice/frontend/onnx_graph.h"

namespace orvalis::voice {

namespace {

// Clears `ok` on a miss but does not set it on success, so many lookups can share one flag that is
// checked once at the end.
float Scalar(const OnnxGraph& graph, const std::string& name, bool& ok) {
    auto it = graph.constants.find(name);
    if (it == graph.constants.end() || it->second.floats.size() != 1) {
        ok = false;
        return 0;
    }
    return it->second.floats[0];
}

}  // namespace

bool LogMel::Load(const std::string& path, std::string& error) {
    OnnxGraph graph;
    if (!LoadOnnx(path, graph, error)) return false;
    // The model's operators, in order; the constants are read from the nodes that use them.
    const std::vector<std::string> expected = {"Constant", "Unsqueeze", "Conv",     "Conv",     "Constant", "Unsqueeze",
                                               "Transpose", "Constant", "Unsqueeze", "Transpose", "Constant", "Pow",
                                               "Constant", "Pow",      "Add",       "MatMul",    "Clip",     "Log",
                                               "Constant", "Mul",      "Constant",  "Div",       "Constant", "Sub",
                                               "ReduceMax", "Constant", "Sub",      "Cast",      "Clip"};
    std::vector<std::string> ops;
    for (const auto& n : graph.nodes) ops.push_back(n.op);
    // The fixed indices below rely on this exact match: 2 and 3 are the Conv nodes, 15 is MatMul
    // and 16 the first Clip.
    if (ops != expected) {
        error = path + ": not the log-mel model this code runs";
        return false;
    }
    const auto& nodes = graph.nodes;
    bool ok = true;
    // A convolution with one input channel, a kernel of kMelWindow and a stride of kMelHop equals
    // a matrix product with overlapping frames, so each output channel becomes one matrix row.
    auto weights = [&](const OnnxNode& conv, Eigen::MatrixXf& m) {
        auto it = graph.constants.find(conv.inputs.size() > 1 ? conv.inputs[1] : "");
        if (it == graph.constants.end() || it->second.dims != std::vector<int64_t>{it->second.dims[0], 1, kMelWindow} ||
            conv.ints.count("strides") == 0 || conv.ints.at("strides") != std::vector<int64_t>{kMelHop}) {
            ok = false;
            return;
        }
        int bins = static_cast<int>(it->second.dims[0]);
        m = Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
            it->second.floats.data(), bins, kMelWindow);
    };
    weights(nodes[2], real_);
    weights(nodes[3], imag_);
    auto melW = graph.constants.find(nodes[15].inputs.size() > 1 ? nodes[15].inputs[1] : "");
    if (!ok || melW == graph.constants.end() || melW->second.dims.size() != 2 || melW->second.dims[0] != real_.rows() ||
        melW->second.dims[1] != 32 || real_.rows() != imag_.rows()) {
        error = path + ": unexpected log-mel weights";
        return false;
    }
    // MatMul: power (frames x bins) times melW (bins x bands); kept as bands x bins here.
    mel_ = Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
               melW->second.floats.data(), melW->second.dims[0], melW->second.dims[1])
               .transpose();
    // Compute squares the two parts directly, which matches the model just when both exponents are
    // 2.
    for (int pow : {11, 13})
        if (Scalar(graph, nodes[pow].inputs[1], ok) != 2.0f) ok = false;
    floorPower_ = Scalar(graph, nodes[16].inputs[1], ok);
    float mul = Scalar(graph, nodes[19].inputs[1], ok);
    float div = Scalar(graph, nodes[21].inputs[1], ok);
    offset_ = Scalar(graph, nodes[23].inputs[1], ok);
    range_ = Scalar(graph, nodes[26].inputs[1], ok);
    if (!ok || div == 0) {
        error = path + ": unexpected log-mel constants";
        return false;
    }
    // The model's Mul and Div become one factor, applied to the natural logarithm.
    scale_ = mul / div;
    return true;
}

std::vector<float> LogMel::Compute(const float* samples, size_t count) const {
    // The subtraction below is unsigned and would wrap for fewer samples than one frame.
    if (count < static_cast<size_t>(kMelWindow)) return {};
    // Samples that do not fill another frame are left out: 1000 samples give 488 / 160 + 1 = 4
    // frames, the last covering 480 to 991.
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
    // Needs a second pass because the loudest value is known only after the last frame. With a
    // range of 80 and a loudest value of 30, -70 is raised to -50.
    for (float& v : out) v = std::max(v, loudest - range_);
    return out;
}

}  // namespace orvalis::voice
