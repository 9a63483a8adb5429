/*
 * Steps through a word list, collecting takes of the current word in takes_; once the required
 * number agree, they move to taught_ and word_ advances. Nothing reaches the user's templates
 * until MergeInto is called.
 */
#include "voice/inference/voice_lesson.h"

#include <algorithm>

namespace orvalis::voice {

VoiceLesson::VoiceLesson(std::vector<std::string> words, int takesPerWord, float mostApart)
    : words_(std::move(words)), takesPerWord_(std::max(1, takesPerWord)), mostApart_(mostApart) {}

std::string VoiceLesson::Word() const { return Finished() ? "" : words_[word_]; }

VoiceLesson::Outcome VoiceLesson::Heard(const std::vector<float>& features) {
    if (Finished()) return Outcome::kFinished;
    // The new take is measured against each earlier one, and one misfit drops them all, the new
    // one included. With the default infinite limit nothing is greater, so every take is kept.
    for (const auto& earlier : takes_)
        if (TemplateDistance(earlier, features) > mostApart_) {
            takes_.clear();
            return Outcome::kTakesApart;
        }
    takes_.push_back(features);
    if (static_cast<int>(takes_.size()) < takesPerWord_) return Outcome::kKept;
    // A word listed twice is taught by its later takes.
    auto& word = words_[word_];
    taught_.erase(std::remove_if(taught_.begin(), taught_.end(), [&](const Taught& t) { return t.word == word; }),
                  taught_.end());
    taught_.push_back({word, std::move(takes_)});
    takes_.clear();
    ++word_;
    return Outcome::kWordTaught;
}

void VoiceLesson::Skip() {
    if (Finished()) return;
    takes_.clear();
    ++word_;
}

void VoiceLesson::MergeInto(VoiceTemplates& templates) const {
    for (const auto& t : taught_) templates.Set(t.word, t.takes);
}

}  // namespace orvalis::voice
