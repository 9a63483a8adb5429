#pragma once
// Teaching the recogniser a voice: the command words in turn, each said a number of times; each
// utterance heard is the current word's next take. Skipping a word keeps what the user taught
// of it before; saying a word again starts its takes anew. The lesson's result is merged into
// the templates the user already has: the words taught replace their old renderings, the rest
// stay.
#include <string>
#include <vector>

#include "voice/inference/voice_templates.h"

namespace orvalis::voice {

// How many times a lesson asks for each word: two renderings let a word be heard a little
// faster or slower, louder or softer, than either.
inline constexpr int kLessonTakes = 2;

class VoiceLesson {
public:
    VoiceLesson(std::vector<std::string> words, int takesPerWord);

    // The word to say now; "" once every word is done.
    std::string Word() const;
    // 0-based: the current word's position, and which take of it comes next.
    size_t WordIndex() const { return word_; }
    int Take() const { return static_cast<int>(takes_.size()); }
    size_t WordCount() const { return words_.size(); }
    int TakesPerWord() const { return takesPerWord_; }
    bool Finished() const { return word_ >= words_.size(); }
    // Words with all their takes.
    size_t WordsTaught() const { return taught_.size(); }

    // An utterance heard: the current word's next take. True when it completed the word.
    bool Heard(const std::vector<float>& features);
    // The current word's takes dropped: it is said again from its first take.
    void Again() { takes_.clear(); }
    // On to the next word without teaching this one.
    void Skip();

    // `templates` with every word taught in this lesson in place of its old renderings.
    void MergeInto(VoiceTemplates& templates) const;

private:
    struct Taught {
        std::string word;
        std::vector<std::vector<float>> takes;
    };
    std::vector<std::string> words_;
    int takesPerWord_;
    size_t word_ = 0;
    std::vector<std::vector<float>> takes_;
    std::vector<Taught> taught_;
};

}  // namespace orvalis::voice
