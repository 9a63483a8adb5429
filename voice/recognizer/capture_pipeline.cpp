#include "voice/recognizer/capture_pipeline.h"

#include <gst/gst.h>
#include <unistd.h>

#include "voice/recognizer/status_texts.h"

namespace orvalis::voice {

namespace {

GstPadProbeReturn NoteSound(GstPad*, GstPadProbeInfo*, gpointer heard) {
    static_cast<std::atomic<bool>*>(heard)->store(true, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

}  // namespace

bool HasElement(const char* factory) {
    GstElementFactory* f = gst_element_factory_find(factory);
    if (!f) return false;
    gst_object_unref(f);
    return true;
}

GstElement* LaunchCapture(const std::string& sourceElement, const AudioSource& source, int fileBlockSize,
                          const std::string& tail) {
    const bool fromFile = sourceElement == "filesrc";
    std::string description = sourceElement + " name=src ";
    if (fromFile) description += "blocksize=" + std::to_string(fileBlockSize) + " ! wavparse ";
    description += "! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=16000,channels=1 ! ";
    // Paced by the clock, a file arrives as a microphone would deliver it.
    if (source.realTime) description += "identity sync=true ! ";
    description += tail;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline || error) {
        g_clear_error(&error);
        if (pipeline) gst_object_unref(pipeline);
        return nullptr;
    }
    if (fromFile) {
        GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
        g_object_set(src, "location", source.wavFile.c_str(), nullptr);
        gst_object_unref(src);
    }
    return pipeline;
}

CaptureRecognizer::CaptureRecognizer(AudioSource source, std::string tail, int fileBlockSize)
    : source_(std::move(source)), tail_(std::move(tail)), fileBlockSize_(fileBlockSize) {}

CaptureRecognizer::~CaptureRecognizer() { Close(); }

std::string CaptureRecognizer::Activate() {
    if (active_) return "";
    if (!pipeline_) {
        std::string failure = Open();
        if (!failure.empty()) {
            Close();
            return failure;
        }
    }
    Starting();
    heardSound_ = false;
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Said before Close, which forgets which source it was.
        std::string failure = PlayFailure();
        Close();
        return failure;
    }
    active_ = true;
    return "";
}

std::string CaptureRecognizer::PlayFailure() const {
    if (!source_.wavFile.empty()) return kNoAudioFile;
    return fromSoundServer_ ? kNoMicrophone : kNoSoundServer;
}

void CaptureRecognizer::Deactivate() {
    if (!active_) return;
    active_ = false;
    // Ready, not playing: the capture stream is closed (and the streaming thread stopped), the
    // loaded models stay.
    gst_element_set_state(pipeline_, GST_STATE_READY);
    // What the pipeline said before it stopped is not for a later activation.
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
}

std::string CaptureRecognizer::Open() {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        g_clear_error(&error);
        return kNoRecogniser;
    }
    std::string missing = Prepare();
    if (!missing.empty()) return missing;

    if (!source_.wavFile.empty()) {
        if (access(source_.wavFile.c_str(), R_OK) != 0) return kNoAudioFile;
        std::string failure = OpenOn("filesrc");
        if (!failure.empty()) return failure;
        if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) return kNoAudioFile;
        Ready(pipeline_);
        return "";
    }
    // The sound server first (PulseAudio, or PipeWire through its PulseAudio service), then
    // ALSA's default capture device. Never a made-up source: without a microphone there is
    // nothing to listen to, and the user must be told so.
    for (const char* src : {"pulsesrc", "alsasrc"}) {
        if (!HasElement(src)) continue;
        std::string failure = OpenOn(src);
        if (!failure.empty()) return failure;
        if (gst_element_set_state(pipeline_, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
            fromSoundServer_ = std::string(src) == "pulsesrc";
            Ready(pipeline_);
            return "";
        }
        Close();
    }
    return kNoSoundServer;
}

std::string CaptureRecognizer::OpenOn(const char* sourceElement) {
    pipeline_ = LaunchCapture(sourceElement, source_, fileBlockSize_, tail_);
    if (!pipeline_) return kNoRecogniser;
    Attach(pipeline_);
    // Every block the source gives says sound came (a store per block, every few milliseconds).
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
    GstPad* pad = gst_element_get_static_pad(src, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &NoteSound, &heardSound_, nullptr);
    gst_object_unref(pad);
    gst_object_unref(src);
    GstBus* bus = gst_element_get_bus(pipeline_);
    busWatch_ = gst_bus_add_watch(bus, &CaptureRecognizer::OnBusMessage, this);
    gst_object_unref(bus);
    return "";
}

void CaptureRecognizer::Close() {
    active_ = false;
    if (busWatch_) g_source_remove(busWatch_);
    busWatch_ = 0;
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
        Released();
    }
    fromSoundServer_ = false;
}

int CaptureRecognizer::OnBusMessage(GstBus*, GstMessage* message, void* self) {
    static_cast<CaptureRecognizer*>(self)->HandleMessage(message);
    return TRUE;
}

void CaptureRecognizer::HandleMessage(GstMessage* message) {
    if (!active_) return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        // A sound server with no microphone lets the pipeline play and then refuses its
        // stream: an error before any sound came is a microphone not found, not one lost.
        Fail(!source_.wavFile.empty() ? kNoAudioFile : heardSound_ ? kMicrophoneLost : PlayFailure());
        return;
    case GST_MESSAGE_EOS:
        active_ = false;
        if (onEnd_) onEnd_();
        return;
    default:
        OnElementMessage(message);
        return;
    }
}

void CaptureRecognizer::Deliver(const std::string& phrase) {
    if (!phrase.empty() && onPhrase_) onPhrase_(phrase);
}

void CaptureRecognizer::Fail(const std::string& what) {
    // Back to the null state: the device is closed, and the next activation opens it anew
    // (finding a microphone that has been plugged in meanwhile).
    active_ = false;
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
    auto handler = onFailure_;
    if (handler) handler(what);
}

}  // namespace orvalis::voice
