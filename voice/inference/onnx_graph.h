#pragma once
// Just enough of the ONNX file format (a protocol buffer, see onnx.proto) to run the speech
// front end's two models with our own code: the nodes in order with their operator, inputs,
// outputs and attributes, and the constant tensors (initializers and Constant nodes' values).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvalis::voice {

struct OnnxTensor {
    std::vector<int64_t> dims;
    std::vector<float> floats;  // float tensors
    std::vector<int64_t> ints;  // int64 tensors
};

struct OnnxNode {
    std::string op;
    std::vector<std::string> inputs, outputs;
    std::map<std::string, std::vector<int64_t>> ints;  // int and ints attributes
    std::map<std::string, float> floats;               // float attributes
    std::map<std::string, OnnxTensor> tensors;         // tensor attributes (Constant's value)
};

struct OnnxGraph {
    std::vector<OnnxNode> nodes;
    std::map<std::string, OnnxTensor> constants;
};

// Parses `bytes`; false (and `error` set) when the file is no model we can read.
bool ParseOnnx(const std::string& bytes, OnnxGraph& graph, std::string& error);

// Reads and parses the file at `path`.
bool LoadOnnx(const std::string& path, OnnxGraph& graph, std::string& error);

// Reads the file at `path` and hands its graph to `read` (a model's reader of the graph); what
// `read` finds wrong is named after the file.
bool LoadOnnxModel(const std::string& path, const std::function<bool(const OnnxGraph&, std::string&)>& read,
                   std::string& error);

}  // namespace orvalis::voice
