#pragma once
// A second opinion on one utterance: the PocketSphinx decoder, with the command words' language
// model (which also holds everyday English words), hears the utterance's samples alone and says
// which word it heard. The command classifier and this decoder err on different sounds, so an
// utterance both take for the same command is far less often a word that is none.
#include <cstdint>
#include <string>

#include "voice/recognizer/model_files.h"

struct ps_decoder_s;

namespace orvalis::voice {

class SecondOpinion {
public:
    SecondOpinion() = default;
    ~SecondOpinion();
    SecondOpinion(const SecondOpinion&) = delete;
    SecondOpinion& operator=(const SecondOpinion&) = delete;

    // "" when loaded, else the failure text a user sees (no acoustic model, no command model).
    std::string Load(const ModelFiles& model);
    // The words heard in 16 kHz 16-bit samples, spaces trimmed; "" for none.
    std::string Hear(const int16_t* samples, size_t count);

private:
    ps_decoder_s* decoder_ = nullptr;
};

}  // namespace orvalis::voice
