#include "voice/inference/command_classifier.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

#include "voice/inference/utterances.h"

namespace orvalis::voice {

bool CommandClassifier::Load(const std::string& path, std::string& error) {
    labels_.clear();
    layers_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    return Load(in, path, error);
}

namespace {

// The values after a header line's keyword, read in the C locale whatever the program's locale:
// exactly `count` of them and nothing after.
bool ReadValues(const std::string& text, float* out, int count) {
    std::istringstream values(text);
    values.imbue(std::locale::classic());
    for (int i = 0; i < count; ++i)
        if (!(values >> out[i])) return false;
    std::string rest;
    return !(values >> rest);
}

}  // namespace

namespace {

// The decision line: two thresholds (version 2) or the learnt layer (version 3). Null when it
// holds, else what is wrong.
const char* ReadDecision(std::istream& in, bool learnt, DecisionRule& decision) {
    std::string line;
    if (learnt) {
        if (!std::getline(in, line) || line.rfind("decision ", 0) != 0) return "no decision";
        float values[kDecisionFeatures + 1];
        DecisionLayer layer;
        if (!ReadValues(line.substr(9), values, kDecisionFeatures + 1)) return "decision out of range";
        std::copy(values, values + kDecisionFeatures, layer.weight.begin());
        layer.bias = values[kDecisionFeatures];
        if (!layer.Valid()) return "decision out of range";
        decision = layer;
        return nullptr;
    }
    if (!std::getline(in, line) || line.rfind("thresholds ", 0) != 0) return "no thresholds";
    float values[2];
    if (!ReadValues(line.substr(11), values, 2)) return "thresholds out of range";
    const DecisionThresholds t{values[0], values[1]};
    if (!t.Valid()) return "thresholds out of range";
    decision = t;
    return nullptr;
}

// The "layer ROWS COLS" lines up to "weights": for each member of the ensemble (one at least),
// three layers that fit the front end's embeddings and end in one score for each of `labels`
// labels; every member of the same shapes.
const char* ReadShapes(std::istream& in, std::size_t labels, std::vector<std::pair<int, int>>& shapes) {
    std::string line;
    while (std::getline(in, line) && line != "weights") {
        int rows = 0, cols = 0;
        if (std::sscanf(line.c_str(), "layer %d %d", &rows, &cols) != 2 || rows <= 0 || cols <= 0 || rows > 4096 ||
            cols > 4096)
            return "bad layer";
        shapes.emplace_back(rows, cols);
    }
    if (shapes.empty() || shapes.size() % 3 != 0 || shapes.size() > 3 * CommandClassifier::kMostMembers)
        return "layers do not fit the front end";
    for (size_t i = 3; i < shapes.size(); ++i)
        if (shapes[i] != shapes[i % 3]) return "members of different shapes";
    if (shapes[0].second != kEmbeddingSize ||
        shapes[1].second != shapes[0].first * kUtteranceEmbeddings || shapes[2].second != shapes[1].first ||
        shapes[2].first != static_cast<int>(labels) || labels < 2)
        return "layers do not fit the front end";
    return nullptr;
}

}  // namespace

bool CommandClassifier::Load(std::istream& in, const std::string& name, std::string& error) {
    labels_.clear();
    layers_.clear();
    decision_ = DecisionThresholds{1.0f, 1.0f};
    auto fail = [&](const char* what) {
        error = name + ": " + what;
        labels_.clear();
        layers_.clear();
        decision_ = DecisionThresholds{1.0f, 1.0f};
        return false;
    };
    std::string line;
    // Version 1 had no decision: its weights would be judged by values chosen for others.
    // Version 2 carries two thresholds, version 3 a learnt layer.
    if (!std::getline(in, line) || (line != "orvalis-voice-classifier 2" && line != "orvalis-voice-classifier 3"))
        return fail("not a command classifier");
    const bool learnt = line.back() == '3';
    if (!std::getline(in, line) || line.rfind("labels ", 0) != 0) return fail("no labels");
    std::stringstream labels(line.substr(7));
    for (std::string label; std::getline(labels, label, '\t');)
        if (!label.empty()) labels_.push_back(label);
    DecisionRule decision = DecisionThresholds{1.0f, 1.0f};
    if (const char* wrong = ReadDecision(in, learnt, decision)) return fail(wrong);
    decision_ = decision;
    std::vector<std::pair<int, int>> shapes;
    if (const char* wrong = ReadShapes(in, labels_.size(), shapes)) return fail(wrong);
    for (auto [rows, cols] : shapes) {
        Layer l;
        std::vector<float> w(static_cast<size_t>(rows) * cols), b(rows);
        if (!in.read(reinterpret_cast<char*>(w.data()), w.size() * sizeof(float)) ||
            !in.read(reinterpret_cast<char*>(b.data()), b.size() * sizeof(float)))
            return fail("weights cut short");
        l.weight = Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(w.data(), rows, cols);
        l.bias = Eigen::Map<Eigen::VectorXf>(b.data(), rows);
        layers_.push_back(std::move(l));
    }
    if (in.peek() != std::char_traits<char>::eof()) return fail("trailing data");
    return true;
}

std::vector<float> CommandClassifier::Scores(const std::vector<float>& features) const {
    if (layers_.empty() || layers_.size() % 3 != 0 ||
        features.size() != static_cast<size_t>(kUtteranceEmbeddings * kEmbeddingSize))
        return {};
    Eigen::Map<const Eigen::MatrixXf> steps(features.data(), kEmbeddingSize, kUtteranceEmbeddings);
    // Each member's probabilities, averaged: members trained alike from different starts err on
    // different utterances, and their mean is surer where they agree.
    Eigen::ArrayXf sum = Eigen::ArrayXf::Zero(layers_[2].bias.size());
    for (size_t m = 0; m < layers_.size(); m += 3) {
        const Layer* l = &layers_[m];
        // The same projection for every embedding; then the steps one after another as one vector.
        Eigen::MatrixXf projected = ((l[0].weight * steps).colwise() + l[0].bias).cwiseMax(0.0f);
        Eigen::Map<const Eigen::VectorXf> flat(projected.data(), projected.size());
        Eigen::VectorXf hidden = (l[1].weight * flat + l[1].bias).cwiseMax(0.0f);
        Eigen::VectorXf logits = l[2].weight * hidden + l[2].bias;
        Eigen::ArrayXf e = (logits.array() - logits.maxCoeff()).exp();
        sum += e / e.sum();
    }
    sum /= static_cast<float>(layers_.size() / 3);
    return std::vector<float>(sum.data(), sum.data() + sum.size());
}

}  // namespace orvalis::voice
