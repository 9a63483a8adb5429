#pragma once
// The capture every recogniser listens through: a source (the sound server, ALSA, or a WAV file),
// its samples turned into 16 kHz mono 16-bit audio, then the recogniser's own elements. The
// recognisers differ only in those elements and in what they make of the stream; choosing the
// source, starting and stopping, the bus, and what status panel 1 is told live here once.
#include <atomic>
#include <functional>
#include <string>

#include "core/speech_recognizer.h"
#include "voice/recognizer/audio_source.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace orvalis::voice {

// Whether GStreamer has an element of that factory (a plugin package may be missing).
bool HasElement(const char* factory);

// The pipeline "sourceElement ! ...16 kHz mono S16LE... ! tail", its source named "src" (a
// "filesrc" reads source.wavFile in blocks of fileBlockSize bytes, paced by the clock when
// source.realTime). Gives nullptr when GStreamer cannot make it.
GstElement* LaunchCapture(const std::string& sourceElement, const AudioSource& source, int fileBlockSize,
                          const std::string& tail);

// A recogniser on the capture pipeline. It is made once, at the first activation, and kept
// between activations in the ready state (the device closed, the models loaded); a failure
// after listening began closes it, so that the next activation looks for a microphone anew.
// A subclass whose elements reach its own members from the streaming thread calls Close() in
// its destructor, before those members go.
class CaptureRecognizer : public core::SpeechRecognizer {
public:
    ~CaptureRecognizer() override;
    CaptureRecognizer(const CaptureRecognizer&) = delete;
    CaptureRecognizer& operator=(const CaptureRecognizer&) = delete;

    void SetPhraseHandler(PhraseHandler handler) override { onPhrase_ = std::move(handler); }
    void SetFailureHandler(FailureHandler handler) override { onFailure_ = std::move(handler); }
    std::string Activate() override;
    void Deactivate() override;
    bool Active() const override { return active_; }
    // Sound has come from the source since the last activation.
    bool HeardSound() const { return heardSound_; }

    // A file source has been read to its end and its last phrase delivered.
    void SetEndHandler(std::function<void()> handler) { onEnd_ = std::move(handler); }

protected:
    // `tail`: the recogniser's elements after the conversion, as gst_parse_launch reads them;
    // a file is read `fileBlockSize` bytes at a time.
    CaptureRecognizer(AudioSource source, std::string tail, int fileBlockSize);

    // Before any pipeline is made (GStreamer is initialised): the elements and models the
    // recogniser needs. "" when all are there, otherwise the line that says what is missing.
    virtual std::string Prepare() = 0;
    // A pipeline has been made, not yet ready: the recogniser finds and sets up its elements.
    virtual void Attach(GstElement* pipeline) = 0;
    // The pipeline has reached the ready state (its elements' resources exist).
    virtual void Ready(GstElement*) {}
    // Each activation, just before the stream starts.
    virtual void Starting() {}
    // A message of the recogniser's elements (neither an error nor the end), while active.
    virtual void OnElementMessage(GstMessage* message) = 0;
    // The pipeline has been stopped and freed.
    virtual void Released() {}

    void Deliver(const std::string& phrase);
    // Frees the pipeline; the next activation makes it anew.
    void Close();

private:
    std::string Open();
    std::string OpenOn(const char* sourceElement);
    std::string PlayFailure() const;
    static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
    void HandleMessage(GstMessage* message);
    void Fail(const std::string& what);

    AudioSource source_;
    std::string tail_;
    int fileBlockSize_;
    GstElement* pipeline_ = nullptr;
    unsigned busWatch_ = 0;
    bool active_ = false;
    bool fromSoundServer_ = false;
    // Sound has come from the source since this activation (set on the streaming thread; the
    // pipeline, and with it the probe, goes before this object).
    std::atomic<bool> heardSound_{false};
    PhraseHandler onPhrase_;
    FailureHandler onFailure_;
    std::function<void()> onEnd_;
};

}  // namespace orvalis::voice
