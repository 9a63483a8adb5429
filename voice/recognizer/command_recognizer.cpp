#include "voice/recognizer/command_recognizer.h"

#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "core/program_folder.h"
#include "voice/recognizer/command_decision.h"
#include "voice/inference/command_classifier.h"
#include "voice/inference/lead_in.h"
#include "voice/inference/speech_front_end.h"
#include "voice/inference/utterances.h"
#include "voice/inference/voice_templates.h"
#include "voice/recognizer/second_opinion.h"
#include "voice/recognizer/status_texts.h"

namespace orvalis::voice {

namespace {

// The samples kept for the second opinion (the longest utterance and its margins fit), and the
// margin around the utterance's speech frames that it hears.
constexpr size_t kKeptSamples = 4 * kSampleRate;
constexpr int64_t kMarginSamples = kSampleRate / 4;

constexpr const char* kCommandMessage = "orvalis-command";
constexpr const char* kScoresMessage = "orvalis-scores";
constexpr const char* kUtteranceMessage = "orvalis-utterance";

bool IsFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

CommandModelFiles ProgramCommandModel(const std::string& programFolder) {
    return {core::InFolder(programFolder, "voice/melspectrogram.onnx"),
            core::InFolder(programFolder, "voice/embedding_model.onnx"),
            core::InFolder(programFolder, "voice/classifier.bin"), ProgramModel(programFolder), ""};
}

// Everything the streaming thread uses: loaded once, reset at each activation.
struct CommandRecognizer::Listener {
    FrontEndModels models;
    CommandClassifier classifier;
    SecondOpinion opinion;
    std::vector<int16_t> kept = std::vector<int16_t>(kKeptSamples);  // the latest samples, a ring
    int64_t samples = 0;                                              // samples pushed so far
    std::unique_ptr<SpeechFrontEnd> frontEnd;
    std::unique_ptr<UtteranceFinder> finder;
    GstElement* sink = nullptr;  // posts the results on the bus
    bool wantScores = false;
    bool teaching = false;       // utterances are posted, not decided
    VoiceTemplates templates;    // the user's own voice; read while not streaming

    void Reset() {
        samples = 0;
        frontEnd->Reset();
        finder->Reset(kLeadInFrames);
        static const std::vector<int16_t> leadIn = LeadIn();
        Hear(leadIn.data(), leadIn.size());
    }
    // The stream's samples, in order: kept for the second opinion and turned into features.
    void Hear(const int16_t* data, size_t count) {
        Push(data, count);
        frontEnd->Push(
            data, count, [this](const std::vector<float>& e) { finder->Embedding(e); },
            [this](const float* frame) { finder->Frame(frame); });
    }
    void Post(GstStructure* s) {
        gst_element_post_message(sink, gst_message_new_application(GST_OBJECT(sink), s));
    }
    void Push(const int16_t* data, size_t count) {
        for (size_t i = 0; i < count; ++i) kept[static_cast<size_t>(samples++ % kKeptSamples)] = data[i];
    }
    // The kept samples of the utterance's speech frames and a margin either side.
    std::vector<int16_t> Samples(const Utterance& u) const {
        int64_t from = std::max<int64_t>({0, u.firstFrame * kMelHop - kMarginSamples,
                                          samples - static_cast<int64_t>(kKeptSamples)});
        int64_t to = std::min<int64_t>(samples, (u.lastFrame + 1) * kMelHop + kMarginSamples);
        std::vector<int16_t> out;
        for (int64_t i = from; i < to; ++i) out.push_back(kept[static_cast<size_t>(i % kKeptSamples)]);
        return out;
    }
    void Heard(const Utterance& u) {
        if (teaching) {
            GBytes* features = g_bytes_new(u.features.data(), u.features.size() * sizeof(float));
            Post(gst_structure_new(kUtteranceMessage, "features", G_TYPE_BYTES, features, nullptr));
            g_bytes_unref(features);
            return;
        }
        std::vector<float> scores = classifier.Scores(u.features);
        if (scores.empty()) return;
        const auto& labels = classifier.Labels();
        std::vector<int16_t> speech = Samples(u);
        std::string heard = opinion.Hear(speech.data(), speech.size());
        std::vector<float> distances;
        if (!templates.Empty()) distances = templates.Distances(u.features, labels);
        if (wantScores) Post(ScoresMessage(u, scores, labels, heard, distances));
        int taken = DecideCommand(scores, labels, heard, classifier.Decision());
        if (!distances.empty()) taken = WeighTemplates(taken, scores, labels, heard, distances);
        if (taken < 0) return;
        Post(gst_structure_new(kCommandMessage, "text", G_TYPE_STRING, labels[taken].c_str(), nullptr));
    }
    GstStructure* ScoresMessage(const Utterance& u, const std::vector<float>& scores,
                                const std::vector<std::string>& labels, const std::string& heard,
                                const std::vector<float>& distances) const {
        std::vector<size_t> order(scores.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] > scores[b]; });
        std::string text;
        char score[32];
        for (size_t i = 0; i < order.size(); ++i) {
            std::snprintf(score, sizeof score, " %.3f", scores[order[i]]);
            text += (i ? " " : "") + labels[order[i]] + score;
        }
        int named = HeardLabel(labels, heard);
        std::snprintf(score, sizeof score, " %.3f", named >= 0 ? scores[named] : 0.0f);
        text += " | heard " + (heard.empty() ? std::string("-") : heard) + (named >= 0 ? score : "");
        if (!distances.empty()) text += VoiceText(labels, distances);
        // Seconds from the start of what was heard, the lead-in not counted.
        double start = (u.firstFrame * kMelHop - kLeadInSamples) / static_cast<double>(kSampleRate);
        return gst_structure_new(kScoresMessage, "start", G_TYPE_DOUBLE, start, "scores",
                                 G_TYPE_STRING, text.c_str(), nullptr);
    }
    // " | voice back 0.0210 forward 0.0400": the two words whose templates the utterance is
    // nearest, and how near.
    static std::string VoiceText(const std::vector<std::string>& labels, const std::vector<float>& distances) {
        std::vector<size_t> order;
        for (size_t i = 0; i + 1 < labels.size(); ++i)
            if (distances[i] != kNoTemplate) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return distances[a] < distances[b]; });
        std::string text = " | voice";
        char distance[32];
        for (size_t i = 0; i < order.size() && i < 2; ++i) {
            std::snprintf(distance, sizeof distance, " %.4f", distances[order[i]]);
            text += " " + labels[order[i]] + distance;
        }
        return text;
    }
};

CommandRecognizer::CommandRecognizer(CommandModelFiles files, AudioSource source)
    // The samples are handed to us by the sink's handoff signal, on the streaming thread.
    : CaptureRecognizer(std::move(source), "fakesink name=sink sync=false async=false signal-handoffs=true", 4096),
      files_(std::move(files)) {}

// The streaming thread uses the listener until the pipeline stops.
CommandRecognizer::~CommandRecognizer() { Close(); }

std::string CommandRecognizer::Prepare() {
    if (!HasElement("fakesink") || !HasElement("audioconvert") || !HasElement("audioresample")) return kNoRecogniser;
    if (!listener_) {
        std::string failure = LoadListener();
        if (!failure.empty()) return failure;
    }
    listener_->wantScores = static_cast<bool>(onScores_);
    listener_->teaching = static_cast<bool>(onUtterance_);
    return "";
}

std::string CommandRecognizer::LoadListener() {
    if (!IsFile(files_.melModel) || !IsFile(files_.embeddingModel)) return kNoAcousticModel;
    if (!IsFile(files_.classifier)) return kNoCommandModel;
    auto listener = std::make_unique<Listener>();
    std::string why;
    if (!listener->models.mel.Load(files_.melModel, why) || !listener->models.embedding.Load(files_.embeddingModel, why) ||
        !listener->classifier.Load(files_.classifier, why))
        return kModelDamaged;
    std::string missing = listener->opinion.Load(files_.secondOpinion);
    if (!missing.empty()) return missing;
    listener->frontEnd = std::make_unique<SpeechFrontEnd>(listener->models);
    Listener* l = listener.get();
    listener->finder = std::make_unique<UtteranceFinder>([l](const Utterance& u) { l->Heard(u); });
    listener_ = std::move(listener);
    return "";
}

void CommandRecognizer::Attach(GstElement* pipeline) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    // The handler runs on the streaming thread; the pipeline (and so it) stops before the
    // listener goes.
    g_signal_connect(sink, "handoff", G_CALLBACK(&CommandRecognizer::OnSample), listener_.get());
    listener_->sink = sink;
    gst_object_unref(sink);  // the pipeline keeps it
}

// Not streaming now (ready state): the stream starts afresh, with the user's templates as the
// file holds them now (a lesson may have changed them since the last activation).
void CommandRecognizer::Starting() {
    userVoiceFault_.clear();
    if (!files_.userVoice.empty() && !listener_->templates.Load(files_.userVoice, userVoiceFault_)) {
        std::fprintf(stderr, "orvalis: %s: %s; voice commands go on without it\n", files_.userVoice.c_str(),
                     userVoiceFault_.c_str());
        listener_->templates = VoiceTemplates();
    }
    listener_->Reset();
}

std::string CommandRecognizer::ListeningNotice() const {
    // The reason is on standard error; the panel holds one short line.
    return userVoiceFault_.empty() ? "" : kUserVoiceUnread;
}

void CommandRecognizer::Released() {
    if (listener_) listener_->sink = nullptr;
}

void CommandRecognizer::OnSample(GstElement*, GstBuffer* buffer, GstPad*, void* data) {
    auto* listener = static_cast<Listener*>(data);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        listener->Hear(reinterpret_cast<const int16_t*>(map.data), map.size / sizeof(int16_t));
        gst_buffer_unmap(buffer, &map);
    }
}

void CommandRecognizer::OnElementMessage(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_APPLICATION) return;
    const GstStructure* s = gst_message_get_structure(message);
    if (!s) return;
    if (gst_structure_has_name(s, kCommandMessage)) {
        const char* text = gst_structure_get_string(s, "text");
        Deliver(text ? text : "");
    } else if (gst_structure_has_name(s, kUtteranceMessage) && onUtterance_) {
        const GValue* value = gst_structure_get_value(s, "features");
        GBytes* bytes = value && G_VALUE_HOLDS(value, G_TYPE_BYTES) ? static_cast<GBytes*>(g_value_get_boxed(value)) : nullptr;
        if (!bytes) return;
        gsize size = 0;
        const auto* data = static_cast<const float*>(g_bytes_get_data(bytes, &size));
        onUtterance_(std::vector<float>(data, data + size / sizeof(float)));
    } else if (gst_structure_has_name(s, kScoresMessage) && onScores_) {
        double start = 0;
        gst_structure_get_double(s, "start", &start);
        const char* scores = gst_structure_get_string(s, "scores");
        onScores_(start, scores ? scores : "");
    }
}

}  // namespace orvalis::voice
