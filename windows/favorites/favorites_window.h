#pragma once
// The favorites window: pages saved under a name, listed, deleted and opened. The list lives
// in Favorite.ini, read at every opening and written whole at closing; Cancel writes the list
// as the last Save left it (nothing at all when that is the list as opened).
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>

#include <cstddef>
#include <string>
#include <vector>

#include "windows/favorites/list_box.h"
#include "windows/companion/command_words.h"
#include "windows/companion/companion_window.h"

namespace orvalis::favorites {

inline constexpr char kFavoritesFile[] = "Favorite.ini";
// How many favorites the list holds, as many as the address box's list.
inline constexpr std::size_t kFavoritesCapacity = 32767;

class FavoritesWindow : public companion::CompanionWindow {
public:
    // Creates the window and runs its load (the file read into the lists).
    explicit FavoritesWindow(companion::MainWindowHost& host);

    // The words its voice poller answers to, in the order it tests them.
    static std::vector<const companion::CommandWord*> VoiceWords();

    // --- controls ---
    Gtk::Frame saveAsFrame_, savedPagesFrame_;
    Gtk::Entry nameEntry_;    // the name the page is saved under
    ListBox pageList_;        // the saved names, in file order, then in the order of saving
    Gtk::Button saveButton_;  // the default button
    Gtk::Button deleteButton_;
    Gtk::Button cancelButton_;  // the cancel button

    // Never shown: the file's lines, favorite k's name at 2k and its address at 2k + 1.
    std::vector<std::string> fileLines_;

    // --- operations, the same for a click, a key and a voice word ---
    void Save();               // adds the page, or gives an existing name this page
    void Delete();             // the selected favorite
    void Cancel();             // closes, undoing what came after the last Save
    void OpenPage(int index);  // a double click on a name


private:
    void BuildControls();
    void Load();
    void OnClose() override;
    void OnVoiceTick() override;
    std::string FilePath() const;

    std::vector<std::string> atOpening_;  // fileLines_ as the load left it
    std::vector<std::string> kept_;       // fileLines_ as the last Save (or the load) left it
    bool cancelled_ = false;              // closed by Cancel: kept_ is what is written
};

}  // namespace orvalis::favorites
