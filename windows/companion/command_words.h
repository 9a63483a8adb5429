#pragma once
// The spoken command words of every window: one list, in the order of the classifier's labels
// (voice/model/classifier.bin) and of the language model's word list
// (voice/model/command_words.txt). Each word is answered to as the recogniser spells it and,
// where the windows have always taken it so, capitalised as well. A window's table of voice
// words names entries of this list, so no window listens for a word the recogniser cannot give.
#include <string>

namespace orvalis::companion {

struct CommandWord {
    const char* label;        // as the recogniser delivers it
    const char* capitalised;  // the other spelling a window answers to, or null
};

inline constexpr CommandWord kBack{"back", "Back"};
inline constexpr CommandWord kForward{"forward", "Forward"};
inline constexpr CommandWord kRefresh{"refresh", nullptr};
inline constexpr CommandWord kHome{"home", "Home"};
inline constexpr CommandWord kStop{"stop", "Stop"};
inline constexpr CommandWord kMy{"my", "My"};
inline constexpr CommandWord kFavorites{"favorites", "Favorites"};
inline constexpr CommandWord kOptions{"options", "Options"};
inline constexpr CommandWord kAlarm{"alarm", "Alarm"};
inline constexpr CommandWord kDownload{"download", "Download"};
inline constexpr CommandWord kSave{"save", "Save"};
inline constexpr CommandWord kAbout{"about", "About"};
inline constexpr CommandWord kExit{"exit", "Exit"};
inline constexpr CommandWord kOpen{"open", "Open"};
inline constexpr CommandWord kOK{"OK", nullptr};
inline constexpr CommandWord kCancel{"cancel", "Cancel"};
inline constexpr CommandWord kEnable{"enable", "Enable"};
inline constexpr CommandWord kDisable{"disable", "Disable"};
inline constexpr CommandWord kDelete{"delete", "Delete"};

inline constexpr const CommandWord* kCommandWords[] = {
    &kBack, &kForward, &kRefresh, &kHome, &kStop, &kMy,     &kFavorites, &kOptions, &kAlarm,  &kDownload,
    &kSave, &kAbout,   &kExit,    &kOpen, &kOK,   &kCancel, &kEnable,    &kDisable, &kDelete,
};

// True when `key` (a recognised phrase without its outer spaces) is `word` in one of its
// spellings; case counts.
inline bool Says(const CommandWord& word, const std::string& key) {
    return key == word.label || (word.capitalised && key == word.capitalised);
}

}  // namespace orvalis::companion
