// The one list of command words against what the recogniser can deliver (the classifier's
// labels and the language model's word list), and every window's table against the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "voice/inference/command_classifier.h"
#include "windows/about/about_window.h"
#include "windows/companion/command_words.h"
#include "windows/download_manager/download_manager_window.h"
#include "windows/favorites/favorites_window.h"
#include "windows/options/options_window.h"
#include "windows/reminder/alarm_window.h"
#include "windows/reminder/reminder_window.h"

namespace orvalis::main_window {
// The main window's table, in the order its poller tests it (main_window_voice.cpp).
std::vector<const companion::CommandWord*> MainWindowVoiceWords();
}  // namespace orvalis::main_window

namespace orvalis {
namespace {

std::vector<std::string> ListLabels() {
    std::vector<std::string> labels;
    for (const companion::CommandWord* word : companion::kCommandWords) labels.push_back(word->label);
    return labels;
}

TEST(CommandWords, TheListIsTheClassifiersLabelsInTheirOrder) {
    voice::CommandClassifier classifier;
    std::string error;
    ASSERT_TRUE(classifier.Load(std::string(ORVALIS_VOICE_MODEL_DIR) + "/classifier.bin", error)) << error;
    std::vector<std::string> labels = classifier.Labels();
    // The last label is the classifier's "none of them".
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back(), "other");
    labels.pop_back();
    EXPECT_EQ(ListLabels(), labels);
}

TEST(CommandWords, TheListIsTheLanguageModelsCommandWords) {
    std::ifstream in(std::string(ORVALIS_VOICE_MODEL_DIR) + "/command_words.txt");
    ASSERT_TRUE(in);
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') words.push_back(line);
    EXPECT_EQ(ListLabels(), words);
}

TEST(CommandWords, EachSpellingIsTheLabelOrTheLabelCapitalised) {
    for (const companion::CommandWord* word : companion::kCommandWords) {
        std::string label = word->label;
        EXPECT_TRUE(companion::Says(*word, label)) << label;
        if (!word->capitalised) continue;
        std::string capitalised = label;
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
        EXPECT_EQ(word->capitalised, capitalised);
        EXPECT_NE(capitalised, label);
    }
}

TEST(CommandWords, EveryWindowsTableIsDrawnFromTheListWithoutRepeats) {
    struct Table {
        const char* window;
        std::vector<const companion::CommandWord*> words;
        std::vector<std::string> expected;  // the labels, in the order the poller tests them
    };
    const Table tables[] = {
        {"main window",
         main_window::MainWindowVoiceWords(),
         {"back", "forward", "refresh", "home", "stop", "my", "favorites", "options", "alarm", "download", "save",
          "about", "exit", "open"}},
        {"favorites", favorites::FavoritesWindow::VoiceWords(), {"save", "delete", "cancel"}},
        {"reminder", reminder::ReminderWindow::VoiceWords(), {"enable", "disable", "cancel"}},
        {"alarm", reminder::AlarmWindow::VoiceWords(), {"OK"}},
        {"about", about::AboutWindow::VoiceWords(), {"OK"}},
        {"options", options::OptionsWindow::VoiceWords(), {"OK", "cancel"}},
        {"download manager", download_manager::DownloadManagerWindow::VoiceWords(), {"OK", "cancel"}},
    };
    const auto& list = companion::kCommandWords;
    for (const Table& t : tables) {
        std::vector<std::string> labels;
        for (const companion::CommandWord* word : t.words) {
            EXPECT_NE(std::find(std::begin(list), std::end(list), word), std::end(list))
                << t.window << ": a word not in the list";
            labels.push_back(word->label);
        }
        EXPECT_EQ(labels, t.expected) << t.window;
        std::vector<std::string> sorted = labels;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << t.window << ": a word twice";
    }
}

}  // namespace
}  // namespace orvalis
