#include "voice/inference/speech_embedding.h"

#include <algorithm>

#include "voice/inference/onnx_graph.h"

namespace orvalis::voice {

namespace {

int64_t FirstRow(const std::vector<EmbeddingLayer>& layers, size_t count, int64_t start) {
    // Window start `start` (a mel frame) as the first row of layer count-1's output.
    for (size_t i = 0; i < count; ++i)
        if (layers[i].pool) start /= layers[i].kernelH;
    return start;
}

}  // namespace

bool SpeechEmbedding::Load(const std::string& path, std::string& error) {
    return LoadOnnxModel(
        path, [this](const OnnxGraph& graph, std::string& why) { return Load(graph, why); }, error);
}

bool SpeechEmbedding::Load(const OnnxGraph& graph, std::string& error) {
    layers_.clear();
    int channels = 1, width = kMelBands, height = kEmbeddingFrames;
    auto fail = [&](const std::string& what) {
        error = what;
        layers_.clear();
        return false;
    };
    // Every layer's sizes stay within the window they are computed over: a damaged file may
    // give any number, and the stream below indexes rows and columns by them.
    auto within = [](int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; };
    for (const OnnxNode& node : graph.nodes) {
        if (node.op == "Reshape") continue;  // [1, 76, 32, 1] <-> [1, 1, 76, 32] and [96, 1, 1] -> [96]: no data moves
        if (node.op == "Conv") {
            if (node.inputs.size() < 2 || !graph.constants.count(node.inputs[1])) return fail("Conv without weights");
            const OnnxTensor& w = graph.constants.at(node.inputs[1]);
            if (w.dims.size() != 4 || w.dims[1] != channels || !within(w.dims[0], 1, 4096) ||
                !within(w.dims[2], 1, height) || !within(w.dims[3], 1, width + 64) ||
                w.floats.size() != static_cast<size_t>(w.dims[0] * w.dims[1] * w.dims[2] * w.dims[3]))
                return fail("unexpected Conv weights");
            for (const char* one : {"strides", "dilations"}) {
                auto it = node.ints.find(one);
                if (it != node.ints.end() && std::any_of(it->second.begin(), it->second.end(), [](int64_t v) { return v != 1; }))
                    return fail("Conv with strides or dilations");
            }
            if (node.ints.count("group") && node.ints.at("group") != std::vector<int64_t>{1}) return fail("grouped Conv");
            EmbeddingLayer l;
            l.inChannels = channels;
            l.outChannels = static_cast<int>(w.dims[0]);
            l.kernelH = static_cast<int>(w.dims[2]);
            l.kernelW = static_cast<int>(w.dims[3]);
            std::vector<int64_t> pads = node.ints.count("pads") ? node.ints.at("pads") : std::vector<int64_t>{0, 0, 0, 0};
            // pads: [top, left, bottom, right]; time is never padded, width the same on both sides.
            if (pads.size() != 4 || pads[0] != 0 || pads[2] != 0 || pads[1] != pads[3] || !within(pads[1], 0, w.dims[3] - 1))
                return fail("unexpected Conv padding");
            l.padW = static_cast<int>(pads[1]);
            l.inWidth = width;
            l.outWidth = width + 2 * l.padW - l.kernelW + 1;
            if (l.outWidth < 1) return fail("Conv wider than its input");
            l.weights.assign(l.kernelH, RowMatrix(l.outChannels, l.inChannels * l.kernelW));
            for (int o = 0; o < l.outChannels; ++o)
                for (int c = 0; c < l.inChannels; ++c)
                    for (int kh = 0; kh < l.kernelH; ++kh)
                        for (int kw = 0; kw < l.kernelW; ++kw)
                            l.weights[kh](o, c * l.kernelW + kw) =
                                w.floats[((static_cast<size_t>(o) * l.inChannels + c) * l.kernelH + kh) * l.kernelW + kw];
            l.bias = Eigen::VectorXf::Zero(l.outChannels);
            if (node.inputs.size() > 2) {
                auto it = graph.constants.find(node.inputs[2]);
                if (it == graph.constants.end() || it->second.floats.size() != static_cast<size_t>(l.outChannels))
                    return fail("unexpected Conv bias");
                for (int o = 0; o < l.outChannels; ++o) l.bias[o] = it->second.floats[o];
            }
            channels = l.outChannels;
            width = l.outWidth;
            height -= l.kernelH - 1;
            layers_.push_back(std::move(l));
        } else if (node.op == "LeakyRelu") {
            if (layers_.empty() || layers_.back().pool || layers_.back().activate) return fail("LeakyRelu out of place");
            layers_.back().activate = true;
            layers_.back().alpha = node.floats.count("alpha") ? node.floats.at("alpha") : 0.01f;
            layers_.back().floor = -1e30f;
        } else if (node.op == "Max") {
            const OnnxTensor* c = nullptr;
            for (const auto& in : node.inputs)
                if (graph.constants.count(in)) c = &graph.constants.at(in);
            if (!c || c->floats.size() != 1 || layers_.empty() || !layers_.back().activate) return fail("Max out of place");
            layers_.back().floor = c->floats[0];
        } else if (node.op == "MaxPool") {
            std::vector<int64_t> k = node.ints.count("kernel_shape") ? node.ints.at("kernel_shape") : std::vector<int64_t>{};
            std::vector<int64_t> s = node.ints.count("strides") ? node.ints.at("strides") : std::vector<int64_t>{};
            if (k.size() != 2 || k != s || k[0] < 1 || k[0] > 2 || k[1] < 1 || k[1] > 2) return fail("unexpected MaxPool");
            EmbeddingLayer l;
            l.pool = true;
            l.kernelH = static_cast<int>(k[0]);
            l.kernelW = static_cast<int>(k[1]);
            l.inChannels = l.outChannels = channels;
            l.inWidth = width;
            l.outWidth = width / l.kernelW;
            if (l.outWidth < 1 || height / l.kernelH < 1) return fail("MaxPool larger than its input");
            width = l.outWidth;
            height /= l.kernelH;
            layers_.push_back(std::move(l));
        } else {
            return fail("operator " + node.op + " is not one this code runs");
        }
    }
    if (layers_.empty() || height != 1 || width != 1 || channels != kEmbeddingSize) return fail("not the speech embedding network");
    // Windows kEmbeddingStep frames apart must fall on whole rows of every layer.
    int64_t stride = 1;
    for (const auto& l : layers_)
        if (l.pool) stride *= l.kernelH;
    if (kEmbeddingStep % stride != 0) return fail("pooling does not fit the embedding step");
    return true;
}

std::vector<float> SpeechEmbedding::Embed(const float* frames) const {
    EmbeddingStream stream(*this);
    std::vector<float> out;
    for (int i = 0; i < kEmbeddingFrames; ++i) stream.Push(frames + i * kMelBands, out);
    return out;
}

EmbeddingStream::EmbeddingStream(const SpeechEmbedding& model) : model_(model) { Reset(); }

void EmbeddingStream::Reset() {
    rows_.assign(model_.Layers().size() + 1, Rows{});
    frames_ = 0;
}

bool EmbeddingStream::Push(const float* frame, std::vector<float>& out) {
    if (model_.Layers().empty()) return false;  // no network loaded
    Rows& mel = rows_[0];
    if (mel.rows.empty()) mel.first = frames_;
    mel.rows.emplace_back(Eigen::Map<const RowMatrix>(frame, 1, kMelBands));
    ++frames_;
    int64_t start = frames_ - kEmbeddingFrames;
    if (start < 0 || start % kEmbeddingStep != 0) return false;
    const auto& layers = model_.Layers();
    const RowMatrix& last = Row(static_cast<int>(layers.size()) - 1, FirstRow(layers, layers.size(), start));
    out.assign(last.data(), last.data() + last.size());
    // Rows before this window's are never needed again.
    for (size_t i = 0; i < rows_.size(); ++i) {
        int64_t keep = FirstRow(layers, i, start + kEmbeddingStep);
        while (!rows_[i].rows.empty() && rows_[i].first < keep) {
            rows_[i].rows.pop_front();
            ++rows_[i].first;
        }
    }
    return true;
}

const RowMatrix& EmbeddingStream::Row(int layer, int64_t row) {
    Rows& r = rows_[layer + 1];
    if (r.rows.empty()) r.first = row;
    while (r.first + static_cast<int64_t>(r.rows.size()) <= row) {
        int64_t next = r.first + static_cast<int64_t>(r.rows.size());
        RowMatrix computed;
        Compute(layer, next, computed);
        r.rows.push_back(std::move(computed));
    }
    return r.rows[static_cast<size_t>(row - r.first)];
}

void EmbeddingStream::Compute(int layer, int64_t row, RowMatrix& out) {
    const EmbeddingLayer& l = model_.Layers()[layer];
    auto input = [&](int64_t r) -> const RowMatrix& {
        if (layer == 0) return rows_[0].rows[static_cast<size_t>(r - rows_[0].first)];
        return Row(layer - 1, r);
    };
    if (l.pool) {
        out.setConstant(l.outChannels, l.outWidth, -1e30f);
        for (int kh = 0; kh < l.kernelH; ++kh) {
            const RowMatrix& in = input(row * l.kernelH + kh);
            for (int c = 0; c < l.outChannels; ++c)
                for (int x = 0; x < l.outWidth; ++x)
                    for (int kw = 0; kw < l.kernelW; ++kw)
                        out(c, x) = std::max(out(c, x), in(c, x * l.kernelW + kw));
        }
        return;
    }
    out = l.bias.replicate(1, l.outWidth);
    for (int kh = 0; kh < l.kernelH; ++kh) {
        const RowMatrix& in = input(row + kh);
        // After the input row: computing it may have used the scratch for another layer.
        columns_.resize(l.inChannels * l.kernelW, l.outWidth);
        // Columns: (channel, kernel column) x output position, zero where the kernel overhangs.
        for (int c = 0; c < l.inChannels; ++c)
            for (int kw = 0; kw < l.kernelW; ++kw)
                for (int x = 0; x < l.outWidth; ++x) {
                    int src = x + kw - l.padW;
                    columns_(c * l.kernelW + kw, x) = src >= 0 && src < l.inWidth ? in(c, src) : 0.0f;
                }
        out.noalias() += l.weights[kh] * columns_;
    }
    if (l.activate)
        out = out.unaryExpr([&l](float v) { return std::max(v < 0 ? v * l.alpha : v, l.floor); });
}

}  // namespace orvalis::voice
