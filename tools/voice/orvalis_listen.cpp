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
//
// Same recogniser, model and settings as the browser. Any file sox can read is converted to
// 16 kHz mono 16-bit first.
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program_folder.h"
#include "voice/recognizer/command_recognizer.h"
#include "voice/recognizer/gst_recognizer.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: orvalis-listen [--timed] [--scores] [--sphinx [--set NAME=VALUE]...] [--model FOLDER] [FILE]\n");
    return 2;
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
    // An argument vector, never a shell: the file name is only ever a file name.
    std::vector<std::string> args = {sox, "-q", "--", input, "-r", "16000", "-c", "1", "-b", "16",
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

}  // namespace

int main(int argc, char** argv) {
    using namespace orvalis;
    bool timed = false, scores = false, commands = true;
    std::string file, modelFolder;
    std::vector<std::string> names;  // owns the names the settings point to
    std::vector<voice::RecogniserSetting> settings;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--timed")
            timed = true;
        else if (a == "--scores")
            scores = true;
        else if (a == "--commands")  // the default; kept for scripts that name it
            commands = true;
        else if (a == "--sphinx")
            commands = false;
        else if (a == "--model" && i + 1 < argc)
            modelFolder = argv[++i];
        else if (a == "--set" && i + 1 < argc) {
            std::string s = argv[++i];
            auto eq = s.find('=');
            if (eq == std::string::npos) return Usage();
            names.push_back(s.substr(0, eq));
            std::string value = s.substr(eq + 1);
            settings.push_back({nullptr, g_ascii_strtod(value.c_str(), nullptr), value.find('.') != std::string::npos});
        }
        else if (a == "-h" || a == "--help")
            return Usage(), 0;
        else if (file.empty() && (a.empty() || a[0] != '-'))
            file = a;
        else
            return Usage();
    }
    if ((timed && file.empty()) || (scores && !commands) || (!settings.empty() && commands)) return Usage();

    std::string converted;
    if (!file.empty()) {
        std::string error;
        converted = ConvertWithSox(file, error);
        if (converted.empty()) {
            std::fprintf(stderr, "orvalis-listen: %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
    }

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    int status = 0;
    gint64 started = 0;
    {
        voice::ModelFiles model = voice::ProgramModel(platform::ProgramFolder());
        if (!modelFolder.empty()) {
            model.languageModel = platform::InFolder(modelFolder, "commands.lm");
            model.dictionary = platform::InFolder(modelFolder, "commands.dict");
        }
        std::unique_ptr<platform::SpeechRecognizer> chosen;
        std::function<void(std::function<void()>)> setEnd;
        if (commands) {
            voice::CommandModelFiles files = voice::ProgramCommandModel(platform::ProgramFolder());
            files.secondOpinion = model;
            auto r = std::make_unique<voice::CommandRecognizer>(files, voice::AudioSource{converted, timed});
            if (scores)
                r->SetScoresHandler([](double start, const std::string& s) {
                    std::printf("%.2f s: %s\n", start, s.c_str());
                    std::fflush(stdout);
                });
            setEnd = [p = r.get()](std::function<void()> h) { p->SetEndHandler(std::move(h)); };
            chosen = std::move(r);
        } else {
            auto r = std::make_unique<voice::GstRecognizer>(model, voice::AudioSource{converted, timed});
            for (size_t i = 0; i < settings.size(); ++i) {
                settings[i].name = names[i].c_str();
                r->OverrideSetting(settings[i]);
            }
            setEnd = [p = r.get()](std::function<void()> h) { p->SetEndHandler(std::move(h)); };
            chosen = std::move(r);
        }
        platform::SpeechRecognizer& recogniser = *chosen;
        auto print = [&](const std::string& line) {
            if (timed)
                std::printf("%.3f\t%s\n", (g_get_monotonic_time() - started) / 1e6, line.c_str());
            else
                std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
        recogniser.SetPhraseHandler(print);
        recogniser.SetFailureHandler([&](const std::string& what) {
            std::fprintf(stderr, "orvalis-listen: %s\n", what.c_str());
            status = 1;
            g_main_loop_quit(loop);
        });
        setEnd([&] { g_main_loop_quit(loop); });
        g_unix_signal_add(SIGINT, [](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
        g_unix_signal_add(SIGTERM, [](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
        std::string failure = recogniser.Activate();
        // The pipeline's clock starts as Activate returns: the origin of the timed lines.
        started = g_get_monotonic_time();
        if (!failure.empty()) {
            std::fprintf(stderr, "orvalis-listen: %s\n", failure.c_str());
            status = 1;
        } else {
            if (file.empty()) std::fprintf(stderr, "orvalis-listen: listening; Ctrl+C ends\n");
            g_main_loop_run(loop);
        }
    }
    g_main_loop_unref(loop);
    if (!converted.empty()) g_unlink(converted.c_str());
    return status;
}
