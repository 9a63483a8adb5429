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
#include "windows/companion/companion_window.h"

namespace orvalis::favorites {

inline constexpr char kFavoritesFile[] = "Favorite.ini";
// How many favorites the list holds, as many as the address box's list.
inline constexpr std::size_t kFavoritesCapacity = 32767;

class frmFavorite : public companion::CompanionWindow {
public:
    // Creates the window and runs its load (the file read into the lists).
    explicit frmFavorite(companion::MainWindowHost& host);

    // --- controls ---
    Gtk::Frame fraSacuvaj, fraStranice;
    Gtk::Entry txtStrZaSacuvat;  // the name the page is saved under
    ListBox lstStranice;         // the saved names, in file order, then in the order of saving
    Gtk::Button Command1;        // Save (the default button)
    Gtk::Button cmdBrisi;        // Delete
    Gtk::Button Command2;        // Cancel (the cancel button)

    // Never shown: the file's lines, favorite k's name at 2k and its address at 2k + 1.
    std::vector<std::string> lstTemp;

    // --- operations, the same for a click, a key and a voice word ---
    void Command1_Click();  // Save: adds the page, or gives an existing name this page
    void cmdBrisi_Click();  // Delete
    void Command2_Click();  // Cancel: closes, undoing what came after the last Save
    void lstStranice_DblClick(int index);

private:
    void BuildControls();
    void Form_Load();
    void Form_Unload() override;
    void timSpeech_Timer() override;
    std::string FilePath() const;

    std::vector<std::string> atOpening_;  // lstTemp as the load left it
    std::vector<std::string> kept_;       // lstTemp as the last Save (or the load) left it
    bool cancelled_ = false;              // closed by Cancel: kept_ is what is written
};

}  // namespace orvalis::favorites
