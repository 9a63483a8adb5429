#pragma once
// The capture every recogniser listens through: a source (the sound server, ALSA, or a WAV file),
// its samples turned into 16 kHz mono 16-bit audio, then the recogniser's own elements.
#include <string>

#include "voice/recognizer/audio_source.h"

typedef struct _GstElement GstElement;

namespace orvalis::voice {

// Whether GStreamer has an element of that factory (a plugin package may be missing).
bool HasElement(const char* factory);

// The pipeline "sourceElement ! ...16 kHz mono S16LE... ! tail", its source named "src" (a
// "filesrc" reads source.wavFile in blocks of fileBlockSize bytes, paced by the clock when
// source.realTime). Gives nullptr when GStreamer cannot make it.
GstElement* LaunchCapture(const std::string& sourceElement, const AudioSource& source, int fileBlockSize,
                          const std::string& tail);

}  // namespace orvalis::voice
