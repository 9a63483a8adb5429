#pragma once
// A companion window's voice poller: the recognised text waiting in the main window's
// `txtSpeech`, with its outer spaces removed, is compared with each word of the window's table,
// case and all; every row that matches acts. Each comparison reads the text afresh, since an
// action may change it.
#include <string>
#include <vector>

#include "windows/companion/command_words.h"
#include "windows/companion/main_window_host.h"

namespace orvalis::companion {

// One word of the list and the action it performs (the handler of the button it stands for).
template <class Window>
struct VoiceWord {
    const CommandWord* word;
    void (Window::*action)();
};

// The key a word must equal: the text without its leading and trailing spaces (other blank
// characters stay).
inline std::string VoiceKey(const std::string& text) {
    std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One tick. `emptyAfter`: the window empties `txtSpeech` after its comparisons, whether or not
// a word matched (unless the text waits for the main window's poller).
template <class Window, std::size_t N>
void PollVoice(MainWindowHost& host, Window& window, const VoiceWord<Window> (&table)[N], bool emptyAfter) {
    bool acted = false;
    for (const auto& row : table)
        if (Says(*row.word, VoiceKey(host.SpeechText()))) {
            (window.*row.action)();
            acted = true;
        }
    if (emptyAfter) DoneWithSpeech(host, acted);
}

// The words of a window's table, in its order.
template <class Window, std::size_t N>
std::vector<const CommandWord*> WordsOf(const VoiceWord<Window> (&table)[N]) {
    std::vector<const CommandWord*> words;
    for (const auto& row : table) words.push_back(row.word);
    return words;
}

}  // namespace orvalis::companion
