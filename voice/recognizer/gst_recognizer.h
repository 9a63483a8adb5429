#pragma once
// PocketSphinx alone in a GStreamer pipeline, from the desktop's microphone or from a WAV file,
// its bus watched on the main loop so every final phrase arrives there as one text. The
// browser's recogniser before the command recogniser; kept to compare with it
// (orvalis-listen --sphinx, the voice benchmark).
#include <string>
#include <vector>

#include "voice/recognizer/capture_pipeline.h"
#include "voice/recognizer/model_files.h"
#include "voice/recognizer/recogniser_settings.h"

namespace orvalis::voice {

class GstRecognizer : public CaptureRecognizer {
public:
    GstRecognizer(ModelFiles model, AudioSource source = {});

    // A decoder setting tried instead of (or besides) the built-in table; for measuring.
    void OverrideSetting(const RecogniserSetting& setting) { overrides_.push_back(setting); }

private:
    std::string Prepare() override;
    void Attach(GstElement* pipeline) override;
    void Ready(GstElement* pipeline) override;
    void OnElementMessage(GstMessage* message) override;

    ModelFiles model_;
    std::vector<RecogniserSetting> overrides_;
};

}  // namespace orvalis::voice
