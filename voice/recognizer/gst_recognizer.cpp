#include "voice/recognizer/gst_recognizer.h"

#include <gst/gst.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "voice/recognizer/phrase_text.h"
#include "voice/recognizer/status_texts.h"

namespace orvalis::voice {

namespace {

// The pipeline's decoder element (a new reference).
GstElement* Decoder(GstElement* pipeline) { return gst_bin_get_by_name(GST_BIN(pipeline), "asr"); }

}  // namespace

GstRecognizer::GstRecognizer(ModelFiles model, AudioSource source)
    : CaptureRecognizer(std::move(source), "pocketsphinx name=asr ! fakesink async=false", 1024),
      model_(std::move(model)) {}

std::string GstRecognizer::Prepare() {
    // The decoder's own log (its whole configuration at every start) is not for the user.
    err_set_logfp(nullptr);
    if (!HasElement("pocketsphinx")) return kNoRecogniser;
    return MissingModel(model_);
}

void GstRecognizer::Attach(GstElement* pipeline) {
    GstElement* asr = Decoder(pipeline);
    g_object_set(asr, "hmm", model_.acousticModel.c_str(), "dict", model_.dictionary.c_str(), "lm",
                 model_.languageModel.c_str(), nullptr);
    gst_object_unref(asr);
}

void GstRecognizer::Ready(GstElement* pipeline) {
    // The settings the element has no property for go to its decoder, which exists from the
    // ready state on.
    GstElement* asr = Decoder(pipeline);
    ps_decoder_t* decoder = nullptr;
    g_object_get(asr, "decoder", &decoder, nullptr);
    gst_object_unref(asr);
    if (!decoder) return;
    cmd_ln_t* config = ps_get_config(decoder);
    auto apply = [config](const RecogniserSetting& setting) {
        // The value's type must be the setting's: the decoder keeps both in one union.
        if (setting.isFloat)
            cmd_ln_set_float_r(config, setting.name, setting.value);
        else
            cmd_ln_set_int_r(config, setting.name, static_cast<long>(setting.value));
    };
    for (const auto& setting : kRecogniserSettings) apply(setting);
    for (const auto& setting : overrides_) apply(setting);
    ps_reinit(decoder, nullptr);
    // The property hands out a counted reference (the element keeps its own).
    ps_free(decoder);
}

void GstRecognizer::OnElementMessage(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return;
    const GstStructure* s = gst_message_get_structure(message);
    if (!s || !gst_structure_has_name(s, "pocketsphinx")) return;
    gboolean final = FALSE;
    if (!gst_structure_get_boolean(s, "final", &final) || !final) return;
    Deliver(TrimmedPhrase(gst_structure_get_string(s, "hypothesis")));
}

}  // namespace orvalis::voice
