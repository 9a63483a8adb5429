#include "voice/inference/onnx_graph.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace orvalis::voice {

namespace {

// One level of protocol buffer fields over a byte range; every read is bounds-checked.
class Fields {
public:
    Fields(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

    // The next field: its number, wire type and value (varint, or the bytes of a
    // length-delimited or fixed-size field). False at the end or on malformed input.
    bool Next(uint32_t& field, uint32_t& wire, uint64_t& varint, const uint8_t*& data, size_t& size) {
        if (p_ == end_ || failed_) return false;
        uint64_t key = 0;
        if (!Varint(key)) return Fail();
        field = static_cast<uint32_t>(key >> 3);
        wire = static_cast<uint32_t>(key & 7);
        switch (wire) {
        case 0:
            return Varint(varint) || Fail();
        case 1:
        case 5: {
            size_t n = wire == 1 ? 8 : 4;
            if (static_cast<size_t>(end_ - p_) < n) return Fail();
            data = p_;
            size = n;
            p_ += n;
            return true;
        }
        case 2: {
            uint64_t n = 0;
            if (!Varint(n) || n > static_cast<uint64_t>(end_ - p_)) return Fail();
            data = p_;
            size = static_cast<size_t>(n);
            p_ += n;
            return true;
        }
        default:
            return Fail();
        }
    }
    bool Failed() const { return failed_; }

private:
    bool Varint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64 && p_ < end_; shift += 7) {
            uint8_t byte = *p_++;
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
        return false;
    }
    bool Fail() {
        failed_ = true;
        return false;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool failed_ = false;
};

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A repeated int64 field, packed (one length-delimited run of varints) or not.
bool AddInts(uint32_t wire, uint64_t varint, const uint8_t* data, size_t size, std::vector<int64_t>& out) {
    if (wire == 0) {
        out.push_back(static_cast<int64_t>(varint));
        return true;
    }
    if (wire != 2) return false;
    // Packed varints have no keys: one after another to the end of the run.
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (p < end) {
        uint64_t value = 0;
        int shift = 0;
        bool done = false;
        while (p < end && shift < 64) {
            uint8_t byte = *p++;
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            shift += 7;
            if (!(byte & 0x80)) {
                done = true;
                break;
            }
        }
        if (!done) return false;
        out.push_back(static_cast<int64_t>(value));
    }
    return true;
}

bool ParseTensor(const uint8_t* begin, const uint8_t* end, std::string& name, OnnxTensor& tensor) {
    enum { kFloat = 1, kInt64 = 7 };
    Fields fields(begin, end);
    uint32_t field, wire;
    uint64_t varint = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint64_t type = 0;
    std::string raw;
    std::vector<int64_t> int64s;
    std::vector<float> floats;
    while (fields.Next(field, wire, varint, data, size)) {
        if (field == 1 && !AddInts(wire, varint, data, size, tensor.dims)) return false;
        if (field == 2 && wire == 0) type = varint;
        if (field == 4) {  // float_data, packed or one fixed32
            if (wire != 2 && wire != 5) return false;
            size_t count = size / 4;
            size_t at = floats.size();
            // An empty packed field has no bytes to copy (and may have no buffer at all).
            if (count == 0) continue;
            floats.resize(at + count);
            std::memcpy(floats.data() + at, data, count * 4);
        }
        if (field == 7 && !AddInts(wire, varint, data, size, int64s)) return false;
        if (field == 8 && wire == 2) name = Text(data, size);
        if (field == 9 && wire == 2) raw = Text(data, size);
    }
    if (fields.Failed()) return false;
    size_t count = 1;
    for (int64_t d : tensor.dims) {
        if (d < 0 || d > (1 << 24)) return false;
        count *= static_cast<size_t>(d);
        if (count > (size_t{1} << 28)) return false;
    }
    if (type == kFloat) {
        if (!raw.empty()) {
            if (raw.size() != count * 4) return false;
            floats.resize(count);
            std::memcpy(floats.data(), raw.data(), raw.size());
        }
        if (floats.size() != count) return false;
        tensor.floats = std::move(floats);
    } else if (type == kInt64) {
        if (!raw.empty()) {
            if (raw.size() != count * 8) return false;
            int64s.resize(count);
            std::memcpy(int64s.data(), raw.data(), raw.size());
        }
        if (int64s.size() != count) return false;
        tensor.ints = std::move(int64s);
    } else {
        return false;
    }
    return true;
}

bool ParseAttribute(const uint8_t* begin, const uint8_t* end, OnnxNode& node) {
    Fields fields(begin, end);
    uint32_t field, wire;
    uint64_t varint = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::string name;
    std::vector<int64_t> ints;
    bool hasFloat = false, hasTensor = false;
    float value = 0;
    OnnxTensor tensor;
    while (fields.Next(field, wire, varint, data, size)) {
        if (field == 1 && wire == 2) name = Text(data, size);
        if (field == 2 && wire == 5) {
            std::memcpy(&value, data, 4);
            hasFloat = true;
        }
        if (field == 3 && wire == 0) ints.push_back(static_cast<int64_t>(varint));
        if (field == 5 && wire == 2) {
            std::string ignored;
            if (!ParseTensor(data, data + size, ignored, tensor)) return false;
            hasTensor = true;
        }
        if (field == 8 && !AddInts(wire, varint, data, size, ints)) return false;
    }
    if (fields.Failed() || name.empty()) return false;
    if (hasFloat) node.floats[name] = value;
    if (hasTensor) node.tensors[name] = std::move(tensor);
    if (!ints.empty()) node.ints[name] = std::move(ints);
    return true;
}

bool ParseNode(const uint8_t* begin, const uint8_t* end, OnnxNode& node) {
    Fields fields(begin, end);
    uint32_t field, wire;
    uint64_t varint = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    while (fields.Next(field, wire, varint, data, size)) {
        if (wire != 2) continue;
        if (field == 1) node.inputs.push_back(Text(data, size));
        if (field == 2) node.outputs.push_back(Text(data, size));
        if (field == 4) node.op = Text(data, size);
        if (field == 5 && !ParseAttribute(data, data + size, node)) return false;
    }
    return !fields.Failed() && !node.op.empty();
}

}  // namespace

bool ParseOnnx(const std::string& bytes, OnnxGraph& graph, std::string& error) {
    graph = {};
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
    Fields model(begin, begin + bytes.size());
    uint32_t field, wire;
    uint64_t varint = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool sawGraph = false;
    while (model.Next(field, wire, varint, data, size)) {
        if (field != 7 || wire != 2) continue;
        sawGraph = true;
        Fields g(data, data + size);
        uint32_t f, w;
        uint64_t v = 0;
        const uint8_t* d = nullptr;
        size_t n = 0;
        while (g.Next(f, w, v, d, n)) {
            if (w != 2) continue;
            if (f == 1) {
                OnnxNode node;
                if (!ParseNode(d, d + n, node)) {
                    error = "unreadable node";
                    return false;
                }
                if (node.op == "Constant" && node.outputs.size() == 1 && node.tensors.count("value"))
                    graph.constants[node.outputs[0]] = node.tensors["value"];
                graph.nodes.push_back(std::move(node));
            } else if (f == 5) {
                std::string name;
                OnnxTensor tensor;
                if (!ParseTensor(d, d + n, name, tensor)) {
                    error = "unreadable tensor";
                    return false;
                }
                graph.constants[name] = std::move(tensor);
            }
        }
        if (g.Failed()) {
            error = "malformed graph";
            return false;
        }
    }
    if (model.Failed() || !sawGraph) {
        error = "not an ONNX model";
        return false;
    }
    return true;
}

bool LoadOnnx(const std::string& path, OnnxGraph& graph, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!ParseOnnx(bytes.str(), graph, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace orvalis::voice
