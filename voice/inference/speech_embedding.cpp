/*
 * Turns a parsed graph into a list of layers, then runs those layers one row at a time over
 * arriving mel frames. Loading walks the nodes as one chain, carrying the running shape from
 * reader to reader, and refuses whatever the runner below could not compute. Running works by
 * demand: a completed window asks for the last layer's row, and that request recurses down to the
 * mel frames, computing only rows not yet queued. The row queues are indexed by absolute row
 * number since the last Reset, so loading must have settled the layers before a stream is reset
 * and fed.
 */
#include "voice/inference/speech_embedding.h"

#include <algorithm>

#include "voice/inference/onnx_graph.h"

namespace orvalis::voice {

namespace {

// Convolutions leave the index alone, since output row r starts at input row r; a pool divides it.
// Behind three pools of height 2, start 16 becomes 8, 4, then 2. The division is exact only
// because windows start at multiples of kEmbeddingStep, which Load checks against the pooling.
int64_t FirstRow(const std::vector<EmbeddingLayer>& layers, size_t count, int64_t start) {
    // Window start `start` (a mel frame) as the first row of layer count-1's output.
    for (size_t i = 0; i < count; ++i)
        if (layers[i].pool) start /= layers[i].kernelH;
    return start;
}


// What flows between the layers as the graph is read: channels of width x height.
struct Shape {
    int channels = 1, width = kMelBands, height = kEmbeddingFrames;
};

// Every layer's sizes stay within the window they are computed over: a damaged file may give
// any number, and the stream indexes rows and columns by them.
bool Within(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// One operator's node added to `layers`; "" or what is wrong with it.
using NodeReader = std::string (*)(const OnnxGraph& graph, const OnnxNode& node, Shape& shape,
                                   std::vector<EmbeddingLayer>& layers);

// The weights of a Conv over `shape`, [out, in, kernel rows, kernel columns]; "" or what is wrong.
std::string ConvWeights(const OnnxGraph& graph, const OnnxNode& node, const Shape& shape, const OnnxTensor*& w) {
    if (node.inputs.size() < 2 || !graph.constants.count(node.inputs[1])) return "Conv without weights";
    w = &graph.constants.at(node.inputs[1]);
    const auto& d = w->dims;
    // Each size is bounded before the product is formed, so the comparison with the number of
    // floats works on sane values. The kernel may be wider than the input here because padding can
    // make up for it; ReadConv checks the resulting width.
    if (d.size() != 4 || d[1] != shape.channels || !Within(d[0], 1, 4096) || !Within(d[2], 1, shape.height) ||
        !Within(d[3], 1, shape.width + 64) || w->floats.size() != static_cast<size_t>(d[0] * d[1] * d[2] * d[3]))
        return "unexpected Conv weights";
    // A missing attribute passes, because ONNX then takes 1.
    for (const char* one : {"strides", "dilations"}) {
        auto it = node.ints.find(one);
        if (it != node.ints.end() && std::any_of(it->second.begin(), it->second.end(), [](int64_t v) { return v != 1; }))
            return "Conv with strides or dilations";
    }
    if (node.ints.count("group") && node.ints.at("group") != std::vector<int64_t>{1}) return "grouped Conv";
    return "";
}

// The Conv's weights as one matrix per kernel row, and its bias (zero without one).
std::string ConvMatrices(const OnnxGraph& graph, const OnnxNode& node, const OnnxTensor& w, EmbeddingLayer& l) {
    // One matrix per kernel row lets Compute add the contribution of one input row with a single
    // matrix product. The column is c * kernelW + kw, so with a kernel 3 wide, channel 1 and
    // kernel column 2 land in column 5; Compute lays out its scratch matrix the same way.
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
            return "unexpected Conv bias";
        for (int o = 0; o < l.outChannels; ++o) l.bias[o] = it->second.floats[o];
    }
    return "";
}

std::string ReadConv(const OnnxGraph& graph, const OnnxNode& node, Shape& shape, std::vector<EmbeddingLayer>& layers) {
    const OnnxTensor* w = nullptr;
    std::string wrong = ConvWeights(graph, node, shape, w);
    if (!wrong.empty()) return wrong;
    EmbeddingLayer l;
    l.inChannels = shape.channels;
    l.outChannels = static_cast<int>(w->dims[0]);
    l.kernelH = static_cast<int>(w->dims[2]);
    l.kernelW = static_cast<int>(w->dims[3]);
    std::vector<int64_t> pads = node.ints.count("pads") ? node.ints.at("pads") : std::vector<int64_t>{0, 0, 0, 0};
    // pads: [top, left, bottom, right]; time is never padded, width the same on both sides.
    if (pads.size() != 4 || pads[0] != 0 || pads[2] != 0 || pads[1] != pads[3] || !Within(pads[1], 0, w->dims[3] - 1))
        return "unexpected Conv padding";
    l.padW = static_cast<int>(pads[1]);
    l.inWidth = shape.width;
    // Width 32 with a kernel of 3 gives 32 + 2 - 3 + 1 = 32 when padded by 1, and 30 unpadded.
    l.outWidth = shape.width + 2 * l.padW - l.kernelW + 1;
    if (l.outWidth < 1) return "Conv wider than its input";
    wrong = ConvMatrices(graph, node, *w, l);
    if (!wrong.empty()) return wrong;
    shape.channels = l.outChannels;
    shape.width = l.outWidth;
    // A kernel of 3 rows turns 76 rows into 74. ConvWeights has held the kernel to the current
    // height, so at least one row remains.
    shape.height -= l.kernelH - 1;
    layers.push_back(std::move(l));
    return "";
}

// Adds no layer of its own but marks the convolution just read, so it must follow one directly:
// after a pool or a second activation the order of operations would differ from the graph's.
std::string ReadLeakyRelu(const OnnxGraph&, const OnnxNode& node, Shape&, std::vector<EmbeddingLayer>& layers) {
    if (layers.empty() || layers.back().pool || layers.back().activate) return "LeakyRelu out of place";
    layers.back().activate = true;
    layers.back().alpha = node.floats.count("alpha") ? node.floats.at("alpha") : 0.01f;
    // Low enough to have no effect in Compute's max unless a Max node follows and replaces it.
    layers.back().floor = -1e30f;
    return "";
}

std::string ReadMax(const OnnxGraph& graph, const OnnxNode& node, Shape&, std::vector<EmbeddingLayer>& layers) {
    const OnnxTensor* c = nullptr;
    // The constant may be either operand, so it is looked for among all the inputs.
    for (const auto& in : node.inputs)
        if (graph.constants.count(in)) c = &graph.constants.at(in);
    if (!c || c->floats.size() != 1 || layers.empty() || !layers.back().activate) return "Max out of place";
    layers.back().floor = c->floats[0];
    return "";
}

std::string ReadMaxPool(const OnnxGraph&, const OnnxNode& node, Shape& shape, std::vector<EmbeddingLayer>& layers) {
    std::vector<int64_t> k = node.ints.count("kernel_shape") ? node.ints.at("kernel_shape") : std::vector<int64_t>{};
    std::vector<int64_t> s = node.ints.count("strides") ? node.ints.at("strides") : std::vector<int64_t>{};
    // Strides equal to the window mean that windows neither overlap nor leave gaps, which the
    // index arithmetic in FirstRow and Compute relies on. A missing attribute arrives here as an
    // empty list and is refused too.
    if (k.size() != 2 || k != s || k[0] < 1 || k[0] > 2 || k[1] < 1 || k[1] > 2) return "unexpected MaxPool";
    EmbeddingLayer l;
    l.pool = true;
    l.kernelH = static_cast<int>(k[0]);
    l.kernelW = static_cast<int>(k[1]);
    l.inChannels = l.outChannels = shape.channels;
    l.inWidth = shape.width;
    // Rounds down: a width of 5 pooled by 2 gives 2, and the last column is dropped.
    l.outWidth = shape.width / l.kernelW;
    if (l.outWidth < 1 || shape.height / l.kernelH < 1) return "MaxPool larger than its input";
    shape.width = l.outWidth;
    shape.height /= l.kernelH;
    layers.push_back(std::move(l));
    return "";
}

// [1, 76, 32, 1] <-> [1, 1, 76, 32] and [96, 1, 1] -> [96]: no data moves.
std::string ReadReshape(const OnnxGraph&, const OnnxNode&, Shape&, std::vector<EmbeddingLayer>&) { return ""; }

// The operators this code runs, each with its reader.
const struct {
    const char* op;
    NodeReader read;
} kNodeReaders[] = {
    {"Reshape", ReadReshape}, {"Conv", ReadConv}, {"LeakyRelu", ReadLeakyRelu}, {"Max", ReadMax}, {"MaxPool", ReadMaxPool},
};

// An unknown operator is an error rather than skipped, as leaving it out would silently change the
// result.
std::string ReadNode(const OnnxGraph& graph, const OnnxNode& node, Shape& shape, std::vector<EmbeddingLayer>& layers) {
    for (const auto& reader : kNodeReaders)
        if (node.op == reader.op) return reader.read(graph, node, shape, layers);
    return "operator " + node.op + " is not one this code runs";
}

}  // namespace

bool SpeechEmbedding::Load(const std::string& path, std::string& error) {
    return LoadOnnxModel(
        path, [this](const OnnxGraph& graph, std::string& why) { return Load(graph, why); }, error);
}

bool SpeechEmbedding::Load(const OnnxGraph& graph, std::string& error) {
    // An empty list is the mark of "no network", which Push tests; a failed load therefore also
    // drops the network loaded before.
    layers_.clear();
    auto fail = [&](const std::string& what) {
        error = what;
        layers_.clear();
        return false;
    };
    Shape shape;
    for (const OnnxNode& node : graph.nodes) {
        std::string wrong = ReadNode(graph, node, shape, layers_);
        if (!wrong.empty()) return fail(wrong);
    }
    // One row, one column and kEmbeddingSize channels make the last layer's row exactly the
    // embedding that Push copies out.
    if (layers_.empty() || shape.height != 1 || shape.width != 1 || shape.channels != kEmbeddingSize)
        return fail("not the speech embedding network");
    // Windows kEmbeddingStep frames apart must fall on whole rows of every layer.
    int64_t stride = 1;
    // Three pools of height 2 give 8, which divides the step of 8; a fourth would give 16 and be
    // refused.
    for (const auto& l : layers_)
        if (l.pool) stride *= l.kernelH;
    if (kEmbeddingStep % stride != 0) return fail("pooling does not fit the embedding step");
    return true;
}

// A fresh stream starts at frame 0, so only the last of the pushes completes a window. Without a
// loaded network the result is empty.
std::vector<float> SpeechEmbedding::Embed(const float* frames) const {
    EmbeddingStream stream(*this);
    std::vector<float> out;
    for (int i = 0; i < kEmbeddingFrames; ++i) stream.Push(frames + i * kMelBands, out);
    return out;
}

EmbeddingStream::EmbeddingStream(const SpeechEmbedding& model) : model_(model) { Reset(); }

void EmbeddingStream::Reset() {
    // Sized from the layers as they are now: a stream built before its model was loaded needs a
    // Reset before its first Push.
    rows_.assign(model_.Layers().size() + 1, Rows{});
    frames_ = 0;
}

bool EmbeddingStream::Push(const float* frame, std::vector<float>& out) {
    if (model_.Layers().empty()) return false;  // no network loaded
    Rows& mel = rows_[0];
    if (mel.rows.empty()) mel.first = frames_;
    // Copies the frame as one channel by kMelBands, so the caller may reuse its buffer.
    mel.rows.emplace_back(Eigen::Map<const RowMatrix>(frame, 1, kMelBands));
    ++frames_;
    // The 76th frame gives start 0 and the 84th gives 8, both complete windows; the 77th gives 1
    // and returns false.
    int64_t start = frames_ - kEmbeddingFrames;
    if (start < 0 || start % kEmbeddingStep != 0) return false;
    const auto& layers = model_.Layers();
    const RowMatrix& last = Row(static_cast<int>(layers.size()) - 1, FirstRow(layers, layers.size(), start));
    // Must come before the clean-up below, which drops the very row `last` refers to.
    out.assign(last.data(), last.data() + last.size());
    // Rows before this window's are never needed again.
    for (size_t i = 0; i < rows_.size(); ++i) {
        // Index i is the output of layer i - 1, hence FirstRow over i layers. After the window at
        // 0, the mel queue keeps frames 8 to 75, and a layer behind three halvings keeps from row
        // 1.
        int64_t keep = FirstRow(layers, i, start + kEmbeddingStep);
        while (!rows_[i].rows.empty() && rows_[i].first < keep) {
            rows_[i].rows.pop_front();
            ++rows_[i].first;
        }
    }
    return true;
}

// Fills the queue in order up to `row`, without gaps; `row` must not lie before the queue's first.
// The returned reference survives further appends, since a deque's push_back moves no elements,
// but not the row's removal in Push.
const RowMatrix& EmbeddingStream::Row(int layer, int64_t row) {
    Rows& r = rows_[layer + 1];
    // Compute asks for its input rows in rising order, so the first one requested is the lowest
    // needed.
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
        // Mel rows cannot be computed on demand; they are already there because Push asks only
        // once the whole window is in.
        if (layer == 0) return rows_[0].rows[static_cast<size_t>(r - rows_[0].first)];
        return Row(layer - 1, r);
    };
    if (l.pool) {
        out.setConstant(l.outChannels, l.outWidth, -1e30f);
        for (int kh = 0; kh < l.kernelH; ++kh) {
            // With a height of 2, output row 3 reads input rows 6 and 7.
            const RowMatrix& in = input(row * l.kernelH + kh);
            for (int c = 0; c < l.outChannels; ++c)
                for (int x = 0; x < l.outWidth; ++x)
                    for (int kw = 0; kw < l.kernelW; ++kw)
                        out(c, x) = std::max(out(c, x), in(c, x * l.kernelW + kw));
        }
        return;
    }
    // Every output position starts from the bias, and each kernel row then adds its share.
    out = l.bias.replicate(1, l.outWidth);
    for (int kh = 0; kh < l.kernelH; ++kh) {
        const RowMatrix& in = input(row + kh);
        // After the input row: computing it may have used the scratch for another layer.
        columns_.resize(l.inChannels * l.kernelW, l.outWidth);
        // Columns: (channel, kernel column) x output position, zero where the kernel overhangs.
        for (int c = 0; c < l.inChannels; ++c)
            for (int kw = 0; kw < l.kernelW; ++kw)
                for (int x = 0; x < l.outWidth; ++x) {
                    // With padding 1, output 0 and kernel column 0 give -1, which lies outside the
                    // input and reads as zero.
                    int src = x + kw - l.padW;
                    columns_(c * l.kernelW + kw, x) = src >= 0 && src < l.inWidth ? in(c, src) : 0.0f;
                }
        out.noalias() += l.weights[kh] * columns_;
    }
    // With alpha 0.2 and floor -0.4, -1 becomes -0.2 while -5 becomes -1 and is raised to -0.4.
    if (l.activate)
        out = out.unaryExpr([&l](float v) { return std::max(v < 0 ? v * l.alpha : v, l.floor); });
}

}  // namespace orvalis::voice
