#include "voice/recognizer/capture_pipeline.h"

#include <gst/gst.h>

namespace orvalis::voice {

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

}  // namespace orvalis::voice
