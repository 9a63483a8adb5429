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

// How far apart a word's takes may lie to be kept (TemplateDistance). Two renderings of one word,
// one of them in noise, lie 0.01 apart as a rule and 0.08 at most; two different words 0.08 as
// a rule and under 0.06 one time in ten: takes further apart than this were most likely not the
// same word (a cough, another word), and the word is asked for again.
inline constexpr float kMostTakesApart = 0.07f;

class VoiceLesson {
public:
    // `mostApart`: takes of a word further apart than this are dropped and the word is asked for
    // again (kNoTemplate: every take is kept as heard).
    VoiceLesson(std::vector<std::string> words, int takesPerWord, float mostApart = kNoTemplate);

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

    // kFinished: no word is asked for any more, and the utterance is kept nowhere.
    enum class Outcome { kKept, kWordTaught, kTakesApart, kFinished };
    // An utterance heard: the current word's next take; whether it completed the word, or was
    // too far from the word's other takes (all of them are dropped then).
    Outcome Heard(const std::vector<float>& features);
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
    float mostApart_;
    size_t word_ = 0;
    std::vector<std::vector<float>> takes_;
    std::vector<Taught> taught_;
};

}  // namespace orvalis::voice
