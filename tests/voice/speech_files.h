/*
 * Turns word lists into WAV files for the recogniser tests by running espeak-ng and sox, and
 * counts how much of a list came back. The tools run one after another and hand on their work
 * through files in one temporary folder, held by a single shared object. Words are spoken, joined
 * with gaps and mixed with noise of the same length; a finished word file is reused when the same
 * request returns.
 */
#pragma once
// Real speech for the recogniser tests, made at test time: espeak-ng words 1.2 s apart over a
// faint noise floor (the recogniser never meets digital silence), 16 kHz mono 16-bit WAV.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace orvalis::testing {

inline const std::vector<std::string> kCommands = {"back", "forward", "refresh", "home", "stop", "my", "favorites",
                                                   "options", "alarm", "download", "save", "about", "exit", "open",
                                                   "OK", "cancel", "enable", "disable", "delete"};
// Everyday words that are no command.
inline const std::vector<std::string> kOffList = {"hello", "window", "paper", "music", "yesterday",
                                                  "computer", "garden", "tomorrow", "yellow", "mountain"};

// Runs a tool without a shell, so each argument arrives as written, blanks included. It returns
// void because gtest's ASSERT macros need that; a failed one leaves only this function, and the
// caller carries on.
inline void RunTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    gint status = 0;
    gchar* err = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &err,
                             &status, nullptr))
        << args[0];
    // A successful spawn only means that the tool started; its exit status is judged here, with
    // its captured error output as the message.
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << args[0] << ": " << (err ? err : "");
    g_free(err);
}

// The spoken files, made once for the whole suite.
class Speech {
public:
    // `words` spoken one after another, `gap` seconds apart, 16 kHz mono with a faint noise floor.
    std::string Words(const std::string& voice, int speed, const std::vector<std::string>& words,
                      double gap = 1.2) {
        // "en-us", 150, kCommands and 1.2 give "en-us_150_back_19_12.wav". Only the first word and
        // the count stand for the list, so lists alike in both must differ in voice, speed or gap.
        std::string name = voice + "_" + std::to_string(speed) + "_" + words.front() + "_" +
                           std::to_string(words.size()) + "_" + std::to_string(static_cast<int>(gap * 10)) + ".wav";
        std::string out = folder_.File(name);
        if (made_.count(out)) return out;
        std::vector<std::string> parts;
        std::string gapFile = folder_.File("gap.wav");
        RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", gapFile, "trim", "0", std::to_string(gap)});
        parts.push_back(gapFile);
        for (size_t i = 0; i < words.size(); ++i) {
            std::string raw = folder_.File("raw.wav"), cut = folder_.File(name + std::to_string(i) + ".wav");
            RunTool({"espeak-ng", "-v", voice, "-s", std::to_string(speed), "-w", raw, words[i]});
            // sox joins only files of one rate and channel count, so each word is first brought to
            // the gap's format.
            RunTool({"sox", raw, "-r", "16000", "-c", "1", "-b", "16", cut});
            parts.push_back(cut);
            parts.push_back(gapFile);
        }
        std::string speech = folder_.File("speech.wav");
        std::vector<std::string> cat = {"sox"};
        cat.insert(cat.end(), parts.begin(), parts.end());
        cat.push_back(speech);
        RunTool(cat);
        WithNoiseFloor(speech, out);
        made_[out] = true;
        return out;
    }
    // Seconds of nothing but the noise floor.
    std::string Silence(double seconds) {
        // Both names are fixed, so a later call overwrites the file an earlier one returned.
        std::string quiet = folder_.File("quiet.wav"), out = folder_.File("silence.wav");
        RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", quiet, "trim", "0", std::to_string(seconds)});
        WithNoiseFloor(quiet, out);
        return out;
    }

private:
    void WithNoiseFloor(const std::string& in, const std::string& out) {
        gchar* text = nullptr;
        const char* argv[] = {"soxi", "-D", in.c_str(), nullptr};
        ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                 &text, nullptr, nullptr, nullptr));
        // g_strstrip trims the line end in place and returns the same pointer, so the text is
        // freed only after this copy.
        std::string seconds = g_strstrip(text);
        g_free(text);
        std::string noise = folder_.File("noise.wav");
        // The null input never ends, so the measured length bounds the noise; -R makes it the same
        // on each run.
        RunTool({"sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", noise, "synth", seconds, "whitenoise", "vol", "0.003"});
        RunTool({"sox", "-m", in, noise, out});
    }
    TempFolder folder_;
    std::map<std::string, bool> made_;
};

inline Speech& Files() {
    static Speech speech;
    return speech;
}

// How many of `spoken` came out exactly, in order (a longest common subsequence).
inline size_t RightInOrder(const std::vector<std::string>& spoken, const std::vector<std::string>& heard) {
    // t[i][j] counts the matches between the first i spoken and first j heard words; the zero row
    // and column cover empty lists. Spoken back, forward, home against heard back, home, stop
    // gives 2.
    std::vector<std::vector<size_t>> t(spoken.size() + 1, std::vector<size_t>(heard.size() + 1, 0));
    for (size_t i = 1; i <= spoken.size(); ++i)
        for (size_t j = 1; j <= heard.size(); ++j)
            t[i][j] = spoken[i - 1] == heard[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[spoken.size()][heard.size()];
}

inline std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& p : v) s += "[" + p + "] ";
    return s;
}

}  // namespace orvalis::testing
