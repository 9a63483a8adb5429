#include "voice/recognizer/second_opinion.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "voice/recognizer/phrase_text.h"
#include "voice/recognizer/recogniser_settings.h"
#include "voice/recognizer/status_texts.h"

namespace orvalis::voice {

SecondOpinion::~SecondOpinion() {
    if (decoder_) ps_free(decoder_);
}

std::string SecondOpinion::Load(const ModelFiles& model) {
    if (decoder_) return "";
    std::string missing = MissingModel(model);
    if (!missing.empty()) return missing;
    // The decoder's own log (its whole configuration) is not for the user.
    err_set_logfp(nullptr);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-lm",
                                   model.languageModel.c_str(), "-dict", model.dictionary.c_str(), nullptr);
    if (!config) return kNoCommandModel;
    // The same speech detector as the streaming decoder: it also trims the utterance's edges.
    for (const auto& setting : kRecogniserSettings) {
        if (setting.isFloat)
            cmd_ln_set_float_r(config, setting.name, setting.value);
        else
            cmd_ln_set_int_r(config, setting.name, static_cast<long>(setting.value));
    }
    decoder_ = ps_init(config);
    cmd_ln_free_r(config);  // the decoder holds its own reference
    return decoder_ ? "" : kNoCommandModel;
}

std::string SecondOpinion::Hear(const int16_t* samples, size_t count) {
    if (!decoder_ || ps_start_utt(decoder_) < 0) return "";
    // One whole utterance: the decoder may look at all of it at once (full_utt).
    ps_process_raw(decoder_, samples, count, FALSE, TRUE);
    ps_end_utt(decoder_);
    int32 score = 0;
    return TrimmedPhrase(ps_get_hyp(decoder_, &score));
}

}  // namespace orvalis::voice
