/*
 * Turns the bytes of an ONNX file into an OnnxGraph: its nodes in file order and its constants by
 * name. Each nested message is walked by its own Fields cursor over a slice of the parent's bytes,
 * from model to graph to node to attribute to tensor. The slices point into the caller's byte
 * string, which must outlive the parse, while what reaches the graph is copied out. A false return
 * travels up through all levels and may leave the graph partly filled, so its contents count only
 * after true.
 */
#include "voice/inference/onnx_graph.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace orvalis::voice {

namespace {

// A base-128 varint at `p` (advanced past it); false when it runs past `end` or 64 bits.
bool ReadVarint(const uint8_t*& p, const uint8_t* end, uint64_t& value) {
    value = 0;
    // Seven bits a byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300. Shifts run from 0
    // to 63, so a tenth byte that still has its top bit set ends in failure.
    for (int shift = 0; shift < 64 && p < end; shift += 7) {
        uint8_t byte = *p++;
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// One protocol buffer field: its number, wire type and value (the varint, or the bytes of a
// length-delimited or fixed-size field).
struct Field {
    // Next() reuses one Field and sets only the members its wire type needs; the others keep
    // values from earlier fields. Check `wire` before reading `varint` or `data`.
    uint32_t number = 0;
    uint32_t wire = 0;
    uint64_t varint = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;

    std::string Text() const { return std::string(reinterpret_cast<const char*>(data), size); }
    const uint8_t* End() const { return data + size; }
};

// One level of protocol buffer fields over a byte range; every read is bounds-checked.
class Fields {
public:
    Fields(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
    explicit Fields(const Field& within) : Fields(within.data, within.End()) {}

    // The next field; false at the end or on malformed input.
    bool Next(Field& f) {
        // A clean end and a failure both return false, so callers must ask Failed() after their
        // loop, or a truncated message would pass for a complete one.
        if (p_ == end_ || failed_) return false;
        uint64_t key = 0;
        if (!ReadVarint(p_, end_, key)) return Fail();
        // The low three bits are the wire type and the rest the field number: key 0x0A is field 1,
        // wire type 2.
        f.number = static_cast<uint32_t>(key >> 3);
        f.wire = static_cast<uint32_t>(key & 7);
        switch (f.wire) {
        case 0:
            return ReadVarint(p_, end_, f.varint) || Fail();
        case 1:
        case 5:
            return Bytes(f, f.wire == 1 ? 8 : 4);
        case 2: {
            uint64_t n = 0;
            // The length is compared as 64 bits, before the cast, so a huge value cannot shrink
            // into a plausible size.
            if (!ReadVarint(p_, end_, n) || n > static_cast<uint64_t>(end_ - p_)) return Fail();
            return Bytes(f, static_cast<size_t>(n));
        }
        // Without a known length the cursor cannot step over the field, so the rest of the message
        // is unreadable.
        default:
            return Fail();
        }
    }
    bool Failed() const { return failed_; }

private:
    bool Bytes(Field& f, size_t n) {
        if (static_cast<size_t>(end_ - p_) < n) return Fail();
        f.data = p_;
        f.size = n;
        p_ += n;
        return true;
    }
    bool Fail() {
        failed_ = true;
        return false;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool failed_ = false;
};

// A repeated int64 field, packed (one length-delimited run of varints) or not.
bool AddInts(const Field& f, std::vector<int64_t>& out) {
    if (f.wire == 0) {
        // Negative numbers are stored as their 64-bit two's complement, which the cast restores.
        out.push_back(static_cast<int64_t>(f.varint));
        return true;
    }
    if (f.wire != 2) return false;
    // Packed varints have no keys: one after another to the end of the run.
    for (const uint8_t* p = f.data; p < f.End();) {
        uint64_t value = 0;
        if (!ReadVarint(p, f.End(), value)) return false;
        out.push_back(static_cast<int64_t>(value));
    }
    return true;
}

// The element count of a tensor of `dims`; false for sizes no model of ours has.
bool ElementCount(const std::vector<int64_t>& dims, size_t& count) {
    // A tensor without dimensions is a scalar and holds one element; any zero dimension makes the
    // count 0.
    count = 1;
    for (int64_t d : dims) {
        if (d < 0 || d > (1 << 24)) return false;
        count *= static_cast<size_t>(d);
        // Checked after each factor, so the product stays small: at most 2^28 times 2^24 before
        // the next check.
        if (count > (size_t{1} << 28)) return false;
    }
    return true;
}

// The tensor's values: the repeated field's, or its raw little-endian bytes when it has them.
template <class T>
bool TakeValues(const std::string& raw, size_t count, std::vector<T>& values, std::vector<T>& out) {
    if (!raw.empty()) {
        // Dimensions {2, 3} of floats need exactly 24 bytes here. The copy swaps no bytes, so it
        // relies on a little-endian host.
        if (raw.size() != count * sizeof(T)) return false;
        values.resize(count);
        std::memcpy(values.data(), raw.data(), raw.size());
    }
    if (values.size() != count) return false;
    out = std::move(values);
    return true;
}

// Fields may come in any order, so values are gathered in locals and matched against type and
// dimensions only after the loop. An element type other than float or int64 fails the tensor, and
// with it the whole model.
bool ParseTensor(const Field& within, std::string& name, OnnxTensor& tensor) {
    enum { kFloat = 1, kInt64 = 7 };
    Fields fields(within);
    Field f;
    uint64_t type = 0;
    std::string raw;
    std::vector<int64_t> int64s;
    std::vector<float> floats;
    while (fields.Next(f)) {
        if (f.number == 1 && !AddInts(f, tensor.dims)) return false;
        if (f.number == 2 && f.wire == 0) type = f.varint;
        if (f.number == 4) {  // float_data, packed or one fixed32
            if (f.wire != 2 && f.wire != 5) return false;
            // A fixed32 field adds one float, a packed run of 12 bytes three; both append to what
            // came before.
            size_t count = f.size / 4;
            size_t at = floats.size();
            // An empty packed field has no bytes to copy (and may have no buffer at all).
            if (count == 0) continue;
            floats.resize(at + count);
            std::memcpy(floats.data() + at, f.data, count * 4);
        }
        if (f.number == 7 && !AddInts(f, int64s)) return false;
        if (f.number == 8 && f.wire == 2) name = f.Text();
        if (f.number == 9 && f.wire == 2) raw = f.Text();
    }
    size_t count = 0;
    if (fields.Failed() || !ElementCount(tensor.dims, count)) return false;
    if (type == kFloat) return TakeValues(raw, count, floats, tensor.floats);
    if (type == kInt64) return TakeValues(raw, count, int64s, tensor.ints);
    return false;
}

// The kind of value is told by which field is present. Kinds not read here, such as strings, are
// skipped without failing, so the attribute simply has no entry in the node.
bool ParseAttribute(const Field& within, OnnxNode& node) {
    Fields fields(within);
    Field f;
    std::string name;
    std::vector<int64_t> ints;
    bool hasFloat = false, hasTensor = false;
    float value = 0;
    OnnxTensor tensor;
    while (fields.Next(f)) {
        if (f.number == 1 && f.wire == 2) name = f.Text();
        if (f.number == 2 && f.wire == 5) {
            std::memcpy(&value, f.data, 4);
            hasFloat = true;
        }
        // A single integer becomes a list of one, so readers find both forms in `ints`.
        if (f.number == 3 && f.wire == 0) ints.push_back(static_cast<int64_t>(f.varint));
        if (f.number == 5 && f.wire == 2) {
            // The tensor's own name is dropped: a Constant's value is known by its node's output
            // name.
            std::string ignored;
            if (!ParseTensor(f, ignored, tensor)) return false;
            hasTensor = true;
        }
        if (f.number == 8 && !AddInts(f, ints)) return false;
    }
    if (fields.Failed() || name.empty()) return false;
    if (hasFloat) node.floats[name] = value;
    if (hasTensor) node.tensors[name] = std::move(tensor);
    if (!ints.empty()) node.ints[name] = std::move(ints);
    return true;
}

bool ParseNode(const Field& within, OnnxNode& node) {
    Fields fields(within);
    Field f;
    while (fields.Next(f)) {
        if (f.wire != 2) continue;
        // Empty names are kept too, since readers pick inputs by position.
        if (f.number == 1) node.inputs.push_back(f.Text());
        if (f.number == 2) node.outputs.push_back(f.Text());
        if (f.number == 4) node.op = f.Text();
        if (f.number == 5 && !ParseAttribute(f, node)) return false;
    }
    return !fields.Failed() && !node.op.empty();
}

// A GraphProto's nodes (field 1) and initializers (field 5) added to `graph`.
bool ParseGraph(const Field& within, OnnxGraph& graph, std::string& error) {
    Fields fields(within);
    Field f;
    while (fields.Next(f)) {
        if (f.wire != 2) continue;
        if (f.number == 1) {
            OnnxNode node;
            if (!ParseNode(f, node)) {
                error = "unreadable node";
                return false;
            }
            // Copied rather than moved, and the node is still listed below: LogMel matches the
            // operator sequence with its Constant nodes included.
            if (node.op == "Constant" && node.outputs.size() == 1 && node.tensors.count("value"))
                graph.constants[node.outputs[0]] = node.tensors["value"];
            graph.nodes.push_back(std::move(node));
        } else if (f.number == 5) {
            std::string name;
            OnnxTensor tensor;
            if (!ParseTensor(f, name, tensor)) {
                error = "unreadable tensor";
                return false;
            }
            // Constant outputs and initializers share one map, where a later entry replaces an
            // earlier one of the same name.
            graph.constants[name] = std::move(tensor);
        }
    }
    if (fields.Failed()) {
        error = "malformed graph";
        return false;
    }
    return true;
}

}  // namespace

bool ParseOnnx(const std::string& bytes, OnnxGraph& graph, std::string& error) {
    // Nothing from an earlier parse may remain, since ParseGraph only adds.
    graph = {};
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
    Fields model(begin, begin + bytes.size());
    Field f;
    bool sawGraph = false;
    while (model.Next(f)) {
        if (f.number != 7 || f.wire != 2) continue;
        sawGraph = true;
        if (!ParseGraph(f, graph, error)) return false;
    }
    // Empty input ends here as well: the loop never runs and no graph is seen.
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

// The graph lives only for this call, so `read` must copy what it wants to keep.
bool LoadOnnxModel(const std::string& path, const std::function<bool(const OnnxGraph&, std::string&)>& read,
                   std::string& error) {
    OnnxGraph graph;
    // LoadOnnx has already put the path in its error; only the errors of `read` get it below.
    if (!LoadOnnx(path, graph, error)) return false;
    if (!read(graph, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace orvalis::voice
