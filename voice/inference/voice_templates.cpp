/*
 * Stores word renderings as fixed-size feature blocks, reads and writes them as one byte string,
 * and measures how far an utterance lies from each. Parse and Set are the ways into templates_,
 * and both admit only finite blocks of kValues floats under a word that FitWord accepts. Serialize
 * and the distance code rely on that and check stored templates no further. Load reads a file and
 * leaves its checking to Parse.
 */
#include "voice/inference/voice_templates.h"

#include <algorithm>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "voice/inference/speech_embedding.h"
#include "voice/inference/utterances.h"

namespace orvalis::voice {

// Parse and Serialize copy floats as raw memory, so the host's byte order is the file's.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the templates file holds little-endian floats");

namespace {

constexpr size_t kValues = static_cast<size_t>(kUtteranceEmbeddings) * kEmbeddingSize;
constexpr char kMagic[] = "orvalis voice 1";

// Each embedding scaled to unit length (a silent one stays zero).
std::vector<float> UnitRows(const std::vector<float>& x) {
    std::vector<float> out(x);
    for (int r = 0; r < kUtteranceEmbeddings; ++r) {
        float* row = out.data() + static_cast<size_t>(r) * kEmbeddingSize;
        float sum = 0;
        for (int i = 0; i < kEmbeddingSize; ++i) sum += row[i] * row[i];
        // The lower bound avoids a division by zero: an all-zero row stays zero, and its cost
        // against any other row is then 1.
        float scale = 1.0f / std::max(std::sqrt(sum), 1e-6f);
        for (int i = 0; i < kEmbeddingSize; ++i) row[i] *= scale;
    }
    return out;
}

// Both inputs must hold kValues floats already scaled by UnitRows, since the plain dot product
// stands for the cosine only at unit length.
float UnitDistance(const std::vector<float>& a, const std::vector<float>& b) {
    constexpr int n = kUtteranceEmbeddings;
    float cost[n][n];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float* x = a.data() + static_cast<size_t>(i) * kEmbeddingSize;
            const float* y = b.data() + static_cast<size_t>(j) * kEmbeddingSize;
            float dot = 0;
            for (int k = 0; k < kEmbeddingSize; ++k) dot += x[k] * y[k];
            cost[i][j] = 1.0f - dot;
        }
    // The cheapest path from the first pair to the last, each step one embedding on in either
    // utterance or in both.
    float sum[n + 1][n + 1];
    // The table has an extra row and column of infinity around the costs. With only the corner at
    // zero, every path has to start at the first pair.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) sum[i][j] = kNoTemplate;
    sum[0][0] = 0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            sum[i][j] = cost[i - 1][j - 1] + std::min({sum[i - 1][j], sum[i][j - 1], sum[i - 1][j - 1]});
    // The divisor is fixed, whatever path was taken. If every pair costs 1, the diagonal is
    // cheapest: 16 steps, 16 / 32 = 0.5. Opposite vectors cost 2 each, which gives the upper end,
    // 1, apart from rounding.
    return sum[n][n] / (2 * n);
}

// A NaN compares false with everything, so one stored value could upset the minimum taken over the
// paths.
bool AllFinite(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// A word as the file may hold it: printable ASCII without blanks at either end.
bool FitWord(const std::string& w) {
    // The length limit also keeps a word within the line length that Parse accepts, and a newline
    // fails the character test below, so a word cannot break the file's layout.
    if (w.empty() || w.size() > VoiceTemplates::kLongestWord || w.front() == ' ' || w.back() == ' ') return false;
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

float TemplateDistance(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != kValues || b.size() != kValues) return kNoTemplate;
    return UnitDistance(UnitRows(a), UnitRows(b));
}

bool VoiceTemplates::Parse(const std::string& bytes, std::string& error) {
    // Cleared first and filled only at the very end, so every failing return leaves no templates.
    templates_.clear();
    size_t at = 0;
    // Takes the text up to the next newline and moves `at` past it; on failure `at` stays put.
    // `at` never passes the end, so the subtraction bytes.size() - at below cannot wrap.
    auto line = [&](std::string& out) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos || end - at > 200) return false;
        out = bytes.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string magic, shape, count;
    if (!line(magic) || magic != kMagic) {
        error = "not a voice templates file";
        return false;
    }
    if (!line(shape) || shape != "shape " + std::to_string(kUtteranceEmbeddings) + " " + std::to_string(kEmbeddingSize)) {
        error = "templates of another speech front end";
        return false;
    }
    // The count as Serialize writes it: digits, no sign, no leading zero.
    size_t n = 0;
    // The order matters: at most four characters after the ten of "templates ", all digits and at
    // least one, are established before std::stoul runs, so it can neither throw nor overflow.
    // "templates 007" fails the last test, because 7 is written back as "7".
    if (!line(count) || count.rfind("templates ", 0) != 0 || count.size() > 14 ||
        count.find_first_not_of("0123456789", 10) != std::string::npos || count.size() == 10 ||
        (n = std::stoul(count.substr(10))) > kMostTemplates || count.substr(10) != std::to_string(n)) {
        error = "damaged voice templates file";
        return false;
    }
    std::vector<VoiceTemplate> read;
    for (size_t i = 0; i < n; ++i) {
        VoiceTemplate t;
        if (!line(t.word) || !FitWord(t.word) || bytes.size() - at < kValues * sizeof(float)) {
            error = "damaged voice templates file";
            return false;
        }
        t.features.resize(kValues);
        // Copied rather than read in place, as the floats follow text of any length and may be
        // unaligned. They are taken by size, not by line, because their bytes may include a
        // newline.
        std::memcpy(t.features.data(), bytes.data() + at, kValues * sizeof(float));
        at += kValues * sizeof(float);
        if (!AllFinite(t.features)) {
            error = "damaged voice templates file";
            return false;
        }
        read.push_back(std::move(t));
    }
    // Bytes left over after the last template mean the count and the contents disagree.
    if (at != bytes.size()) {
        error = "damaged voice templates file";
        return false;
    }
    templates_ = std::move(read);
    return true;
}

std::string VoiceTemplates::Serialize() const {
    std::string out = std::string(kMagic) + "\nshape " + std::to_string(kUtteranceEmbeddings) + " " +
                      std::to_string(kEmbeddingSize) + "\ntemplates " + std::to_string(templates_.size()) + "\n";
    for (const auto& t : templates_) {
        out += t.word + "\n";
        out.append(reinterpret_cast<const char*>(t.features.data()), t.features.size() * sizeof(float));
    }
    return out;
}

bool VoiceTemplates::Load(const std::string& path, std::string& error) {
    templates_.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;  // nothing taught yet
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // No genuine file is larger than the most templates it may hold.
    constexpr size_t kLargest = 64 + kMostTemplates * (kLongestWord + 1 + kValues * sizeof(float));
    std::string bytes;
    // One byte more than the largest file, so an oversized one shows itself without being read
    // whole.
    bytes.resize(kLargest + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > kLargest) {
        error = "damaged voice templates file";
        return false;
    }
    return Parse(bytes, error);
}

void VoiceTemplates::Set(const std::string& word, const std::vector<std::vector<float>>& features) {
    std::vector<VoiceTemplate> added;
    // Unfit renderings are passed over silently; if none remains, the word's old ones are still
    // removed below.
    for (const auto& f : features)
        if (f.size() == kValues && AllFinite(f) && FitWord(word)) added.push_back({word, f});
    // In place of the word's old renderings, so the words keep the order they were first taught.
    auto first = std::find_if(templates_.begin(), templates_.end(), [&](const VoiceTemplate& t) { return t.word == word; });
    // The insertion invalidates `first`, so `at` comes from the returned iterator and points just
    // past the new entries. With A1 A2 B1 stored and A3 given, the list becomes A3 A1 A2 B1, and
    // removal from `at` on leaves A3 B1. A new word is appended at the end.
    auto at = templates_.insert(first, added.begin(), added.end()) + static_cast<std::ptrdiff_t>(added.size());
    templates_.erase(std::remove_if(at, templates_.end(), [&](const VoiceTemplate& t) { return t.word == word; }),
                     templates_.end());
    // Cut from the end, to the number that Parse accepts when the file is read again.
    if (templates_.size() > kMostTemplates) templates_.resize(kMostTemplates);
}

std::vector<std::string> VoiceTemplates::Words() const {
    std::vector<std::string> words;
    for (const auto& t : templates_)
        if (std::find(words.begin(), words.end(), t.word) == words.end()) words.push_back(t.word);
    return words;
}

std::vector<float> VoiceTemplates::Distances(const std::vector<float>& features,
                                             const std::vector<std::string>& labels) const {
    // Starting from infinity lets std::min keep the nearest of a word's renderings. Writing the
    // loop bound as i + 1 also copes with empty `labels`, where size() - 1 would wrap.
    std::vector<float> out(labels.size(), kNoTemplate);
    if (features.size() != kValues || templates_.empty()) return out;
    const std::vector<float> unit = UnitRows(features);
    for (const auto& t : templates_) {
        // The last label is "no command", which nobody teaches.
        for (size_t i = 0; i + 1 < labels.size(); ++i)
            if (labels[i] == t.word) out[i] = std::min(out[i], UnitDistance(unit, UnitRows(t.features)));
    }
    return out;
}

}  // namespace orvalis::voice
