#include "voice/recognizer/gst_recognizer.h"

#include <gst/gst.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <unistd.h>

#include "voice/recognizer/capture_pipeline.h"
#include "voice/recognizer/phrase_text.h"
#include "voice/recognizer/recogniser_settings.h"
#include "voice/recognizer/status_texts.h"

namespace orvalis::voice {

GstRecognizer::GstRecognizer(ModelFiles model, AudioSource source)
    : model_(std::move(model)), source_(std::move(source)) {}

GstRecognizer::~GstRecognizer() { Teardown(); }

std::string GstRecognizer::Activate() {
    if (active_) return "";
    if (!pipeline_) {
        std::string failure = Build();
        if (!failure.empty()) {
            Teardown();
            return failure;
        }
    }
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        Teardown();
        if (!source_.wavFile.empty()) return kNoAudioFile;
        return fromSoundServer_ ? kNoMicrophone : kNoSoundServer;
    }
    active_ = true;
    return "";
}

void GstRecognizer::Deactivate() {
    if (!active_) return;
    active_ = false;
    // Ready, not playing: the capture stream is closed, the loaded model stays.
    gst_element_set_state(pipeline_, GST_STATE_READY);
    // What the pipeline said before it stopped is not for a later activation.
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
}

std::string GstRecognizer::Build() {
    // The decoder's own log (its whole configuration at every start) is not for the user.
    err_set_logfp(nullptr);
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        g_clear_error(&error);
        return kNoRecogniser;
    }
    if (!HasElement("pocketsphinx")) return kNoRecogniser;
    std::string missing = MissingModel(model_);
    if (!missing.empty()) return missing;

    if (!source_.wavFile.empty()) {
        if (access(source_.wavFile.c_str(), R_OK) != 0) return kNoAudioFile;
        std::string failure = BuildPipeline("filesrc");
        if (!failure.empty()) return failure;
        if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) return kNoAudioFile;
        TuneDecoder();
        return "";
    }
    // The sound server first (PulseAudio, or PipeWire through its PulseAudio service), then
    // ALSA's default capture device. Never a made-up source: without a microphone there is
    // nothing to listen to, and the user must be told so.
    for (const char* src : {"pulsesrc", "alsasrc"}) {
        if (!HasElement(src)) continue;
        std::string failure = BuildPipeline(src);
        if (!failure.empty()) return failure;
        if (gst_element_set_state(pipeline_, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
            fromSoundServer_ = std::string(src) == "pulsesrc";
            TuneDecoder();
            return "";
        }
        Teardown();
    }
    return kNoSoundServer;
}

std::string GstRecognizer::BuildPipeline(const std::string& sourceElement) {
    pipeline_ = LaunchCapture(sourceElement, source_, 1024, "pocketsphinx name=asr ! fakesink async=false");
    if (!pipeline_) return kNoRecogniser;
    asr_ = gst_bin_get_by_name(GST_BIN(pipeline_), "asr");
    Configure();
    GstBus* bus = gst_element_get_bus(pipeline_);
    busWatch_ = gst_bus_add_watch(bus, &GstRecognizer::OnBusMessage, this);
    gst_object_unref(bus);
    return "";
}

void GstRecognizer::Configure() {
    g_object_set(asr_, "hmm", model_.acousticModel.c_str(), "dict", model_.dictionary.c_str(), "lm",
                 model_.languageModel.c_str(), nullptr);
}

void GstRecognizer::TuneDecoder() {
    // The settings the element has no property for go to its decoder, which exists from the
    // ready state on.
    ps_decoder_t* decoder = nullptr;
    g_object_get(asr_, "decoder", &decoder, nullptr);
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

void GstRecognizer::Teardown() {
    active_ = false;
    if (busWatch_) g_source_remove(busWatch_);
    busWatch_ = 0;
    if (asr_) gst_object_unref(asr_);
    asr_ = nullptr;
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    pipeline_ = nullptr;
    fromSoundServer_ = false;
}

int GstRecognizer::OnBusMessage(GstBus*, GstMessage* message, void* self) {
    static_cast<GstRecognizer*>(self)->HandleMessage(message);
    return TRUE;
}

void GstRecognizer::HandleMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ELEMENT: {
        const GstStructure* s = gst_message_get_structure(message);
        if (!active_ || !s || !gst_structure_has_name(s, "pocketsphinx")) return;
        gboolean final = FALSE;
        if (!gst_structure_get_boolean(s, "final", &final) || !final) return;
        std::string phrase = TrimmedPhrase(gst_structure_get_string(s, "hypothesis"));
        if (!phrase.empty() && onPhrase_) onPhrase_(phrase);
        return;
    }
    case GST_MESSAGE_ERROR:
        if (!active_) return;
        Fail(source_.wavFile.empty() ? kMicrophoneLost : kNoAudioFile);
        return;
    case GST_MESSAGE_EOS:
        if (!active_) return;
        active_ = false;
        if (onEnd_) onEnd_();
        return;
    default:
        return;
    }
}

void GstRecognizer::Fail(const std::string& what) {
    // Back to the null state: the device is closed, and the next activation opens it anew
    // (finding a microphone that has been plugged in meanwhile).
    active_ = false;
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
    auto handler = onFailure_;
    if (handler) handler(what);
}

}  // namespace orvalis::voice
