// The learnt decision over the classifier's scores and the second opinion: its features, its
// choice between the two candidates, and the classifier files that carry it or the thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <cmath>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "support/temp_folder.h"
#include "voice/edited_classifier.h"
#include "voice/inference/command_classifier.h"
#include "voice/inference/utterances.h"
#include "voice/recognizer/command_decision.h"
#include "voice/recognizer/command_recognizer.h"
#include "voice/inference/voice_templates.h"

namespace orvalis::testing {
namespace {

// A word's index here is the place of its score in the cases below and the number a decision
// returns. "other" stands for no command; "OK" is in capitals, so matching it with "ok" shows that
// case is ignored.
const std::vector<std::string> kLabels = {"back", "save", "OK", "other"};

// Scores in the order of kLabels, the second opinion's words, the label index taken (-1: none).
struct DecisionCase {
    const char* name;
    std::vector<float> scores;
    const char* heard;
    int expected;
};

// The first threshold is for a command on its own, the second for one the second opinion heard
// too; exactly 0.5 is enough for the latter. So "back" at 0.6 is taken when "back" is heard, but
// 0.85 with "bag" heard is not. The word heard with more after it ("saved", "back up") refuses
// even 0.95, while an unrelated "black" does not. Two scores for four labels give -1.
TEST(CommandDecision, WeighsTheClassifierAndTheSecondOpinion) {
    const voice::DecisionThresholds t{0.9f, 0.5f};
    const DecisionCase cases[] = {
        {"sure alone", {0.95f, 0.02f, 0.01f, 0.02f}, "", 0},
        {"sure, second opinion hears another word", {0.95f, 0.02f, 0.01f, 0.02f}, "black", 0},
        {"sure, but heard with an ending", {0.02f, 0.95f, 0.01f, 0.02f}, "saved", -1},
        {"sure, but heard as a phrase", {0.95f, 0.02f, 0.01f, 0.02f}, "back up", -1},
        {"ending, whatever the case", {0.01f, 0.01f, 0.95f, 0.03f}, "okays", -1},
        {"unsure, second opinion agrees", {0.6f, 0.1f, 0.0f, 0.3f}, "back", 0},
        {"unsure, agreement in another case", {0.0f, 0.1f, 0.55f, 0.35f}, "ok", 2},
        {"second to no command, agreed", {0.1f, 0.5f, 0.0f, 0.4f}, "save", 1},
        {"second opinion names a weak command", {0.6f, 0.3f, 0.0f, 0.1f}, "save", -1},
        {"unsure, second opinion hears no command", {0.85f, 0.0f, 0.0f, 0.15f}, "bag", -1},
        {"no command likeliest, nothing agreed", {0.05f, 0.0f, 0.0f, 0.95f}, "", -1},
        {"second opinion names no command", {0.05f, 0.0f, 0.0f, 0.95f}, "other", -1},
        {"scores of another model", {0.95f, 0.05f}, "back", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voice::DecideCommand(c.scores, kLabels, c.heard, t), c.expected) << c.name;
}

// The templates are weighed after a decision: they can turn a decided command into -1, or raise an
// undecided one to the classifier's likeliest command.
TEST(CommandDecision, TheUsersOwnVoiceVetoesAndAssists) {
    // Marks a label without templates. A decided word so marked stands, having nothing to be
    // compared with; an undecided one gets no help.
    constexpr float kNone = voice::kNoTemplate;
    // Distances in the order of kLabels ("other" has none); the default rule: assist at a score
    // of 0.7, within 0.04 of the word's templates and 0.02 nearer than any other word's.
    struct Case {
        const char* name;
        // The label index decided before the templates are consulted, -1 for none.
        int decided;
        std::vector<float> scores;
        const char* heard;
        std::vector<float> distances;
        int expected;
    };
    // A veto needs another word to be strictly nearer: 0.05 against 0.03 refuses, 0.04 against
    // 0.04 does not. An assist needs its conditions together: 0.02 with the next word at 0.035 is
    // near enough, but the gap of 0.015 is short of 0.02. Two distances for four labels are
    // ignored, so the decision stands.
    const Case cases[] = {
        {"decided, nearest its own templates", 0, {0.995f, 0, 0, 0}, "", {0.02f, 0.05f, 0.06f, kNone}, 0},
        {"decided, as near another word's", 0, {0.995f, 0, 0, 0}, "", {0.04f, 0.04f, 0.06f, kNone}, 0},
        {"decided, nearer another word's", 0, {0.995f, 0, 0, 0}, "", {0.05f, 0.03f, 0.06f, kNone}, -1},
        {"decided, a word never taught", 2, {0, 0, 0.995f, 0}, "", {0.02f, 0.03f, kNone, kNone}, 2},
        {"undecided, near its templates", -1, {0.95f, 0, 0, 0.05f}, "", {0.02f, 0.05f, 0.06f, kNone}, 0},
        {"undecided, score too low", -1, {0.65f, 0, 0, 0.35f}, "", {0.02f, 0.05f, 0.06f, kNone}, -1},
        {"undecided, too far from its templates", -1, {0.95f, 0, 0, 0.05f}, "", {0.045f, 0.08f, 0.08f, kNone}, -1},
        {"undecided, too little nearer than another", -1, {0.95f, 0, 0, 0.05f}, "", {0.02f, 0.035f, 0.08f, kNone}, -1},
        {"undecided, heard with an ending", -1, {0.95f, 0, 0, 0.05f}, "backs", {0.02f, 0.05f, 0.06f, kNone}, -1},
        {"undecided, never taught", -1, {0.95f, 0, 0, 0.05f}, "", {kNone, 0.05f, 0.06f, kNone}, -1},
        {"undecided, nothing taught", -1, {0.95f, 0, 0, 0.05f}, "", {kNone, kNone, kNone, kNone}, -1},
        {"distances of another model", 0, {0.995f, 0, 0, 0}, "", {0.05f, 0.03f}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voice::WeighTemplates(c.decided, c.scores, kLabels, c.heard, c.distances), c.expected) << c.name;
}

TEST(CommandDecision, FeaturesOfACandidateCommand) {
    // A score of zero counts as the floor, since the logarithm of zero is minus infinity.
    const float l = std::log(voice::kDecisionFloor);
    struct Case {
        const char* name;
        std::vector<float> scores;
        const char* heard;
        int candidate;
        // In order: ln of the candidate's score, of the "other" score and of the best score among
        // the remaining commands; then flags for candidate likeliest, candidate heard, heard with
        // more after it, another command heard, nothing heard; last, the first value again if the
        // candidate was heard, otherwise 0. For "save" at 0.2 and heard, with "back" at 0.6, that
        // is ln 0.2, ln 0.2, ln 0.6, 0, 1, 0, 0, 0, ln 0.2.
        std::array<float, voice::kDecisionFeatures> expected;
    };
    const Case cases[] = {
        {"likeliest, heard as another word", {0.5f, 0.25f, 0.0f, 0.25f}, "black", 0,
         {std::log(0.5f), std::log(0.25f), std::log(0.25f), 1, 0, 0, 0, 0, 0}},
        {"likeliest and heard, whatever the case", {0.0f, 0.1f, 0.8f, 0.1f}, "ok", 2,
         {std::log(0.8f), std::log(0.1f), std::log(0.1f), 1, 1, 0, 0, 0, std::log(0.8f)}},
        {"heard but not likeliest", {0.6f, 0.2f, 0.0f, 0.2f}, "save", 1,
         {std::log(0.2f), std::log(0.2f), std::log(0.6f), 0, 1, 0, 0, 0, std::log(0.2f)}},
        {"likeliest, another command heard", {0.6f, 0.2f, 0.0f, 0.2f}, "save", 0,
         {std::log(0.6f), std::log(0.2f), std::log(0.2f), 1, 0, 0, 1, 0, 0}},
        {"heard with more after it", {0.0f, 1.0f, 0.0f, 0.0f}, "saved", 1, {0, l, l, 1, 0, 1, 0, 0, 0}},
        {"nothing heard", {0.0f, 0.0f, 0.9f, 0.1f}, "", 2, {std::log(0.9f), std::log(0.1f), l, 1, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        auto x = voice::DecisionFeatures(c.scores, kLabels, c.heard, c.candidate);
        for (int i = 0; i < voice::kDecisionFeatures; ++i) EXPECT_NEAR(x[i], c.expected[i], 1e-5) << c.name << " " << i;
    }
}

TEST(CommandDecision, TheLearntLayerTakesTheStrongerCandidateAboveZero) {
    // ln p + 3 when heard - 10 when heard with more after it, + 0.2.
    voice::DecisionLayer layer;
    // With these weights "back" at 0.95 alone gives -0.05 + 0.2 = 0.15 and is taken, while 0.6
    // gives -0.31 and is not. Hearing it adds 3, so 0.6 becomes 2.69. With "back" at 0.5 and
    // "save" at 0.3 and heard, the sums are -0.49 and 2.0, so "save" wins over the likelier word.
    layer.weight = {1, 0, 0, 0, 3, -10, 0, 0, 0};
    layer.bias = 0.2f;
    const DecisionCase cases[] = {
        {"sure alone", {0.95f, 0.02f, 0.01f, 0.02f}, "", 0},
        {"unsure alone", {0.6f, 0.1f, 0.0f, 0.3f}, "black", -1},
        {"unsure, second opinion agrees", {0.6f, 0.1f, 0.0f, 0.3f}, "back", 0},
        {"sure, but heard with an ending", {0.02f, 0.95f, 0.01f, 0.02f}, "saved", -1},
        {"the second opinion's command is the stronger", {0.5f, 0.3f, 0.0f, 0.2f}, "save", 1},
        {"the classifier's command is the stronger", {0.99f, 0.01f, 0.0f, 0.0f}, "save", 0},
        {"the second opinion names a command the classifier rules out", {0.0f, 0.0f, 0.0f, 1.0f}, "ok", -1},
        {"scores of another model", {0.95f, 0.05f}, "back", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(voice::DecideCommand(c.scores, kLabels, c.heard, layer), c.expected) << c.name;
        // The same layer wrapped as a rule must decide as it does when passed directly.
        EXPECT_EQ(voice::DecideCommand(c.scores, kLabels, c.heard, voice::DecisionRule{layer}), c.expected) << c.name;
    }
    // Through the rule, thresholds decide as they always did.
    const voice::DecisionRule thresholds = voice::DecisionThresholds{0.9f, 0.5f};
    EXPECT_EQ(voice::DecideCommand({0.6f, 0.1f, 0.0f, 0.3f}, kLabels, "back", thresholds), 0);
    // "black" is no label, so 0.6 has to stand alone against 0.9.
    EXPECT_EQ(voice::DecideCommand({0.6f, 0.1f, 0.0f, 0.3f}, kLabels, "black", thresholds), -1);
}

TEST(CommandClassifier, ReadsTheThresholdsOfTheOlderFormatAndTheLayerOfTheNewer) {
    TempFolder folder;
    const std::string shipped = voice::ProgramCommandModel(ORVALIS_PROGRAM_DIR).classifier;
    voice::CommandClassifier older, newer;
    std::string error;
    ASSERT_TRUE(older.Load(EditedClassifier(shipped, folder, "v2.bin", "thresholds 0.75 0.25\n"), error)) << error;
    // Null when the file gave the other kind of decision; the assertion stops the test before the
    // pointer is used.
    const auto* t = std::get_if<voice::DecisionThresholds>(&older.Decision());
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->alone, 0.75f);
    EXPECT_FLOAT_EQ(t->agreed, 0.25f);
    ASSERT_TRUE(newer.Load(EditedClassifier(shipped, folder, "v3.bin", "decision 0.5 -1 2 0 1.25 -8 -0.5 0.125 3 -2.5\n",
                                            "orvalis-voice-classifier 3\n"),
                           error))
        << error;
    const auto* layer = std::get_if<voice::DecisionLayer>(&newer.Decision());
    ASSERT_NE(layer, nullptr);
    // The line's first nine numbers are the weights in feature order, the tenth is the bias. These
    // values are exact in binary, so the arrays can be compared for equality.
    const std::array<float, voice::kDecisionFeatures> weights = {0.5f, -1, 2, 0, 1.25f, -8, -0.5f, 0.125f, 3};
    EXPECT_EQ(layer->weight, weights);
    EXPECT_FLOAT_EQ(layer->bias, -2.5f);
    // The same weights either way: only the decision differs.
    EXPECT_EQ(older.Labels(), newer.Labels());
    std::vector<float> features(voice::kUtteranceEmbeddings * voice::kEmbeddingSize, 0.25f);
    EXPECT_EQ(older.Scores(features), newer.Scores(features));
    // A file refused leaves nothing of itself behind.
    EXPECT_FALSE(newer.Load(EditedClassifier(shipped, folder, "bad.bin", "decision 1\n", "orvalis-voice-classifier 3\n"),
                            error));
    // This object held a working layer before the refused load; now its labels are gone and its
    // decision is back to the thresholds kind.
    EXPECT_TRUE(newer.Labels().empty());
    EXPECT_TRUE(std::holds_alternative<voice::DecisionThresholds>(newer.Decision()));
}

// The shipped file's first network as the header and the bytes of a file of one member.
struct Member {
    std::string head;    // format, labels and decision lines
    std::string layers;  // its three "layer" lines
    std::string bytes;   // its weights
};

// Splits the file at its "weights" line: text lines before it, raw floats after it. The layer
// lines give the number of floats to take, so the header must be read first.
Member FirstMember(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Member m;
    size_t at = 0, size = 0;
    for (std::string line; at < file.size();) {
        size_t end = file.find('\n', at);
        line = file.substr(at, end - at);
        at = end + 1;
        if (line == "weights") break;
        int rows = 0, cols = 0;
        if (std::sscanf(line.c_str(), "layer %d %d", &rows, &cols) == 2) {
            // An ensemble's header lists further members' layers as well; those are dropped, and
            // not counted, so that the size covers one network.
            if (std::count(m.layers.begin(), m.layers.end(), '\n') < 3) {  // the first member's
                m.layers += line + "\n";
                // One weight for each row and column, and one bias for each row: "layer 32 96"
                // counts 32 * 96 + 32 = 3104 floats.
                size += static_cast<size_t>(rows) * cols + rows;
            }
        } else {
            m.head += line + "\n";
        }
    }
    // Reading stopped just past the "weights" line, where the first member's floats begin.
    m.bytes = file.substr(at, size * sizeof(float));
    return m;
}

// A classifier file of `members` (each a member's weights) under `m`'s header, written to `name`.
std::string Ensemble(TempFolder& folder, const std::string& name, const Member& m, const std::vector<std::string>& members,
                     const std::string& layerLines = "") {
    // The members' layer lines come together in the header, before any weights, and the weights
    // follow in the same order.
    std::string bytes = m.head;
    for (size_t i = 0; i < members.size(); ++i) bytes += layerLines.empty() ? m.layers : layerLines;
    bytes += "weights\n";
    for (const auto& w : members) bytes += w;
    folder.Write(name, bytes);
    return folder.File(name);
}

TEST(CommandClassifier, AnEnsembleScoresTheMeanOfItsMembersAndMembersOfOtherShapesAreRefused) {
    TempFolder folder;
    const Member m = FirstMember(voice::ProgramCommandModel(ORVALIS_PROGRAM_DIR).classifier);
    ASSERT_EQ(std::count(m.layers.begin(), m.layers.end(), '\n'), 3);
    // A second member: the first with its output biases moved, so it scores otherwise.
    std::string other = m.bytes;
    // Works back from the end of the weights, where the last layer's biases lie, adding 0, 1, 2,
    // 0, 1 and so on. The size test keeps a short buffer from being read before its start.
    for (size_t i = 0; i < 20 && (i + 1) * sizeof(float) <= other.size(); ++i) {
        float bias;
        // Copied out and back because bytes in a string carry no promise of a float's alignment.
        std::memcpy(&bias, other.data() + other.size() - (i + 1) * sizeof(float), sizeof bias);
        bias += static_cast<float>(i % 3);
        std::memcpy(other.data() + other.size() - (i + 1) * sizeof(float), &bias, sizeof bias);
    }
    voice::CommandClassifier first, second, both;
    std::string error;
    ASSERT_TRUE(first.Load(Ensemble(folder, "first.bin", m, {m.bytes}), error)) << error;
    ASSERT_TRUE(second.Load(Ensemble(folder, "second.bin", m, {other}), error)) << error;
    ASSERT_TRUE(both.Load(Ensemble(folder, "both.bin", m, {m.bytes, other}), error)) << error;
    EXPECT_EQ(first.Members(), 1u);
    EXPECT_EQ(both.Members(), 2u);
    std::vector<float> features(voice::kUtteranceEmbeddings * voice::kEmbeddingSize);
    // A repeatable, uneven input from 0 to 12/13: 0, 2/13, 4/13 and so on, starting over after 13
    // values.
    for (size_t i = 0; i < features.size(); ++i) features[i] = static_cast<float>((i * 7919) % 13) / 13.0f;
    const auto a = first.Scores(features), b = second.Scores(features), mean = both.Scores(features);
    ASSERT_EQ(mean.size(), a.size());
    // If the two members scored alike, an ensemble that used only one of them would pass the
    // comparison with the mean.
    EXPECT_NE(a, b);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(mean[i], (a[i] + b[i]) / 2, 1e-6) << i;

    // Refused: a member of other shapes, more members than the most, a member's weights cut off.
    std::string shapes = m.layers;
    shapes.replace(shapes.find("layer ") + 6, 0, "1");  // "layer 132 96": another projection
    const std::string mixed = m.head + m.layers + shapes + "weights\n" + m.bytes + m.bytes;
    folder.Write("mixed.bin", mixed);
    EXPECT_FALSE(both.Load(folder.File("mixed.bin"), error));
    // The second member's larger shape also asks for more floats than the file holds, so the
    // message is checked to show that the shapes were the reason.
    EXPECT_NE(error.find("members of different shapes"), std::string::npos) << error;
    // Nine whole, equal members, so nothing but their number can be refused.
    EXPECT_FALSE(both.Load(Ensemble(folder, "nine.bin", m, std::vector<std::string>(9, m.bytes)), error));
    // Four bytes less is one float missing from the second member, while the header still declares
    // two full ones.
    const std::string cut = Ensemble(folder, "cut.bin", m, {m.bytes, m.bytes.substr(0, m.bytes.size() - 4)});
    EXPECT_FALSE(both.Load(cut, error));
    // The ensemble loaded earlier into this object is gone too: a refused load does not keep the
    // previous classifier.
    EXPECT_TRUE(both.Labels().empty());
}

}  // namespace
}  // namespace orvalis::testing
