#pragma once
// The user's own voice ("Teach my voice"): each command word as the person at the microphone
// says it, kept as the utterance's features (kUtteranceEmbeddings embeddings), and how near an
// utterance comes to each word's renderings. The templates live in the embedding space, not in
// the classifier's: a retrained classifier keeps them valid, only a new embedding model does not.
//
// The file (MyVoice.bin in the settings folder) is a text header, then the templates:
//   orvalis voice 1
//   shape 16 96
//   templates N
// then N times: the word on a line of its own, then 16 x 96 little-endian 32-bit floats.
#include <limits>
#include <string>
#include <vector>

namespace orvalis::voice {

struct VoiceTemplate {
    std::string word;             // as the command tables write it ("OK", "back")
    std::vector<float> features;  // kUtteranceEmbeddings x kEmbeddingSize, oldest first
};

inline constexpr float kNoTemplate = std::numeric_limits<float>::infinity();

// How far apart two utterances are: the embeddings scaled to unit length, aligned in time by
// dynamic time warping (a slower or faster rendering of the same word still lines up), one
// minus the cosine along the path, divided by the path's longest length. 0 for the same sound.
float TemplateDistance(const std::vector<float>& a, const std::vector<float>& b);

class VoiceTemplates {
public:
    // The file's bytes read; false (and nothing kept) when they are not a templates file.
    bool Parse(const std::string& bytes, std::string& error);
    std::string Serialize() const;
    // Reads `path`; a missing file is no templates (true), any other fault false.
    bool Load(const std::string& path, std::string& error);

    // `word`'s renderings replaced by `features` (none: the word forgotten).
    void Set(const std::string& word, const std::vector<std::vector<float>>& features);
    bool Empty() const { return templates_.empty(); }
    const std::vector<VoiceTemplate>& All() const { return templates_; }
    // The words that have renderings, in the order they were first taught.
    std::vector<std::string> Words() const;

    // For each of `labels`, the distance of `features` to the nearest rendering of that word
    // (kNoTemplate for a word without one, and for the last label, "no command").
    std::vector<float> Distances(const std::vector<float>& features, const std::vector<std::string>& labels) const;

    // A file holds no more than this many (every word of every window said a few times).
    static constexpr size_t kMostTemplates = 400;
    static constexpr size_t kLongestWord = 40;

private:
    std::vector<VoiceTemplate> templates_;
};

}  // namespace orvalis::voice
