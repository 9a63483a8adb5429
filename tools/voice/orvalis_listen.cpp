// orvalis-listen: prints every phrase the browser's recogniser hears, one per line.
//
//   orvalis-listen               listen to the microphone until interrupted (Ctrl+C)
//   orvalis-listen FILE.wav      recognise a sound file and exit at its end
//   orvalis-listen --timed FILE  the file at speaking pace; each line starts with the seconds
//                                from the start of the file to the phrase's delivery
//   orvalis-listen --scores FILE also each utterance's scores, likeliest first, and the second
//                                opinion (for tuning)
//
// The browser's recogniser delivers only command words. For comparison and measuring:
//   --sphinx           PocketSphinx alone on the stream, every phrase it hears (the recogniser
//                      the browser had before)
//   --set NAME=VALUE   with --sphinx: a decoder setting tried instead of the built-in one; a
//                      value with a decimal point sets a real-valued setting (-lw=8.0), else
//                      an integer one (-vad_postspeech=20)
//   --model FOLDER     PocketSphinx's command model (commands.lm, commands.dict) from FOLDER
//   --voice TEMPLATES  the user's own voice weighed in, as the browser does with MyVoice.bin
//   --teach TEMPLATES --words WORD,WORD,...
//                      teach instead of listening: the recording says each word twice, in
//                      turn, and each utterance heard is the current word's next take; the
//                      words taught replace their renderings in TEMPLATES (made when missing)
//
// Same recogniser, model and settings as the browser. Any file sox can read is converted to
// 16 kHz mono 16-bit first.
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/program_folder.h"
#include "core/settings/line_file.h"
#include "voice/inference/voice_lesson.h"
#include "voice/recognizer/command_recognizer.h"
#include "voice/recognizer/gst_recognizer.h"

namespace {

using namespace orvalis;

int Usage() {
    std::fprintf(stderr, "usage: orvalis-listen [--timed] [--scores] [--sphinx [--set NAME=VALUE]...] [--model FOLDER] [FILE]\n");
    return 2;
}

struct Options {
    bool timed = false, scores = false, commands = true;
    std::string file, modelFolder, voice, teach;
    std::vector<std::string> words;  // what --teach teaches, in order
    std::vector<std::string> settingNames;  // owns the names the settings point to
    std::vector<voice::RecogniserSetting> settings;
};

// NAME=VALUE: a value with a decimal point sets a real-valued setting, else an integer one.
bool AddSetting(Options& o, const std::string& text) {
    auto eq = text.find('=');
    if (eq == std::string::npos) return false;
    o.settingNames.push_back(text.substr(0, eq));
    std::string value = text.substr(eq + 1);
    o.settings.push_back({nullptr, g_ascii_strtod(value.c_str(), nullptr), value.find('.') != std::string::npos});
    return true;
}

// One row an option: its name, whether the next argument is its value, and what it sets
// (false: the value is not one it takes).
struct Option {
    const char* name;
    bool takesValue;
    bool (*set)(Options& o, const std::string& value);
};

const Option kOptions[] = {
    {"--timed", false, [](Options& o, const std::string&) { o.timed = true; return true; }},
    {"--scores", false, [](Options& o, const std::string&) { o.scores = true; return true; }},
    // The default; kept for scripts that name it.
    {"--commands", false, [](Options& o, const std::string&) { o.commands = true; return true; }},
    {"--sphinx", false, [](Options& o, const std::string&) { o.commands = false; return true; }},
    {"--model", true, [](Options& o, const std::string& folder) { o.modelFolder = folder; return true; }},
    {"--set", true, AddSetting},
    {"--voice", true, [](Options& o, const std::string& file) { o.voice = file; return !file.empty(); }},
    {"--teach", true, [](Options& o, const std::string& file) { o.teach = file; return !file.empty(); }},
    {"--words", true, [](Options& o, const std::string& list) {
         gchar** words = g_strsplit(list.c_str(), ",", -1);
         for (gchar** w = words; *w; ++w)
             if (**w) o.words.emplace_back(*w);
         g_strfreev(words);
         return !o.words.empty();
     }},
};

const Option* FindOption(const std::string& name) {
    for (const auto& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// Reads the command line into `o`; -1 to go on, otherwise the exit status.
int ReadArguments(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const Option* option = FindOption(a);
        if (option && (!option->takesValue || i + 1 < argc)) {
            if (!option->set(o, option->takesValue ? argv[++i] : "")) return Usage();
        } else if (a == "-h" || a == "--help") {
            return Usage(), 0;
        } else if (o.file.empty() && (a.empty() || a[0] != '-')) {
            o.file = a;
        } else {
            return Usage();
        }
    }
    // --timed measures a file; the scores are the command recogniser's, the settings PocketSphinx's.
    if ((o.timed && o.file.empty()) || (o.scores && !o.commands) || (!o.settings.empty() && o.commands)) return Usage();
    // A lesson is taught from a recording to the command recogniser, and only from one.
    const bool teaching = !o.teach.empty();
    if (teaching != !o.words.empty() || (teaching && (o.file.empty() || !o.commands || !o.voice.empty() || o.scores)) ||
        (!o.voice.empty() && !o.commands))
        return Usage();
    return -1;
}

// Converts `input` into a temporary 16 kHz mono 16-bit WAV with sox; "" when sox cannot.
std::string ConvertWithSox(const std::string& input, std::string& error) {
    gchar* sox = g_find_program_in_path("sox");
    if (!sox) {
        error = "sox is not installed";
        return "";
    }
    gchar* tmpName = nullptr;
    int fd = g_file_open_tmp("orvalis-listen-XXXXXX.wav", &tmpName, nullptr);
    if (fd < 0) {
        g_free(sox);
        error = "cannot create a temporary file";
        return "";
    }
    close(fd);
    std::string output = tmpName;
    g_free(tmpName);
    // An argument vector, never a shell: the file name is only ever a file name. Repeatable
    // (-R): the dither sox adds where it drops bits is the same each run, so is every score.
    std::vector<std::string> args = {sox, "-q", "-R", "--", input, "-r", "16000", "-c", "1", "-b", "16",
                                     "-e", "signed-integer", output};
    g_free(sox);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar* err = nullptr;
    gint status = 0;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &err,
                      &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr)) {
        error = err && *err ? g_strstrip(err) : "sox cannot read the file";
        g_free(err);
        g_unlink(output.c_str());
        return "";
    }
    g_free(err);
    return output;
}

// The recogniser the options choose, on the converted file (or the microphone when "").
std::unique_ptr<voice::CaptureRecognizer> MakeRecogniser(Options& o, const std::string& converted) {
    voice::AudioSource source{converted, o.timed};
    voice::ModelFiles model = voice::ProgramModel(core::ProgramFolder());
    if (!o.modelFolder.empty()) {
        model.languageModel = core::InFolder(o.modelFolder, "commands.lm");
        model.dictionary = core::InFolder(o.modelFolder, "commands.dict");
    }
    if (!o.commands) {
        auto r = std::make_unique<voice::GstRecognizer>(model, source);
        for (size_t i = 0; i < o.settings.size(); ++i) {
            o.settings[i].name = o.settingNames[i].c_str();
            r->OverrideSetting(o.settings[i]);
        }
        return r;
    }
    voice::CommandModelFiles files = voice::ProgramCommandModel(core::ProgramFolder());
    files.secondOpinion = model;
    files.userVoice = o.voice;
    auto r = std::make_unique<voice::CommandRecognizer>(files, source);
    if (o.scores)
        r->SetScoresHandler([](double start, const std::string& s) {
            std::printf("%.2f s: %s\n", start, s.c_str());
            std::fflush(stdout);
        });
    return r;
}

gboolean QuitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Prints what `recogniser` hears until the file ends, it fails or the user interrupts; the
// exit status.
int Listen(std::unique_ptr<voice::CaptureRecognizer> chosen, const Options& o) {
    voice::CaptureRecognizer& recogniser = *chosen;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    int status = 0;
    gint64 started = 0;
    recogniser.SetPhraseHandler([&](const std::string& line) {
        if (o.timed)
            std::printf("%.3f\t%s\n", (g_get_monotonic_time() - started) / 1e6, line.c_str());
        else
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    recogniser.SetFailureHandler([&](const std::string& what) {
        std::fprintf(stderr, "orvalis-listen: %s\n", what.c_str());
        status = 1;
        g_main_loop_quit(loop);
    });
    recogniser.SetEndHandler([&] { g_main_loop_quit(loop); });
    g_unix_signal_add(SIGINT, QuitLoop, loop);
    g_unix_signal_add(SIGTERM, QuitLoop, loop);
    std::string failure = recogniser.Activate();
    // The pipeline's clock starts as Activate returns: the origin of the timed lines.
    started = g_get_monotonic_time();
    if (!failure.empty()) {
        std::fprintf(stderr, "orvalis-listen: %s\n", failure.c_str());
        status = 1;
    } else {
        if (o.file.empty()) std::fprintf(stderr, "orvalis-listen: listening; Ctrl+C ends\n");
        g_main_loop_run(loop);
    }
    chosen.reset();  // its handlers use the loop
    g_main_loop_unref(loop);
    return status;
}

// Teaches the recording's words into the templates file: each utterance is the lesson's next
// take, as said (the browser's lesson asks for a word again when its takes sound unlike; a
// recording cannot be asked). The exit status: 1 when the recording held more or fewer utterances than the lesson's
// takes (each word would have been given another's takes), or the file cannot be written.
int Teach(const Options& o, const std::string& converted) {
    voice::VoiceTemplates templates;
    std::string error;
    if (!templates.Load(o.teach, error)) {
        std::fprintf(stderr, "orvalis-listen: %s: %s\n", o.teach.c_str(), error.c_str());
        return 1;
    }
    voice::VoiceLesson lesson(o.words, voice::kLessonTakes);
    int extra = 0;
    auto recogniser = std::make_unique<voice::CommandRecognizer>(voice::ProgramCommandModel(core::ProgramFolder()),
                                                                 voice::AudioSource{converted, false});
    // In teaching mode the recogniser delivers no command: only these utterances.
    recogniser->SetUtteranceHandler([&](const std::vector<float>& features) {
        if (lesson.Finished()) {
            ++extra;
            return;
        }
        std::string word = lesson.Word();
        int take = lesson.Take() + 1;
        lesson.Heard(features);
        std::printf("%s: take %d of %d\n", word.c_str(), take, voice::kLessonTakes);
        std::fflush(stdout);
    });
    if (int status = Listen(std::move(recogniser), o)) return status;
    if (!lesson.Finished() || extra) {
        std::fprintf(stderr, "orvalis-listen: the recording held %s utterances than the lesson's %zu takes; nothing taught\n",
                     extra ? "more" : "fewer", o.words.size() * voice::kLessonTakes);
        return 1;
    }
    lesson.MergeInto(templates);
    try {
        settings::WriteWholeFile(o.teach, templates.Serialize());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvalis-listen: %s: %s\n", o.teach.c_str(), e.what());
        return 1;
    }
    std::printf("taught %zu words into %s\n", lesson.WordsTaught(), o.teach.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int exit = ReadArguments(argc, argv, options);
    if (exit >= 0) return exit;
    std::string converted;
    if (!options.file.empty()) {
        std::string error;
        converted = ConvertWithSox(options.file, error);
        if (converted.empty()) {
            std::fprintf(stderr, "orvalis-listen: %s: %s\n", options.file.c_str(), error.c_str());
            return 1;
        }
    }
    int status = options.teach.empty() ? Listen(MakeRecogniser(options, converted), options) : Teach(options, converted);
    if (!converted.empty()) g_unlink(converted.c_str());
    return status;
}
