#include "windows/favorites/favorites_window.h"

#include <algorithm>

#include "windows/companion/file_warning.h"
#include "windows/companion/voice_poll.h"
#include "core/program_folder.h"
#include "core/settings/line_file.h"

namespace orvalis::favorites {

namespace {

// Outer size 7935 x 4830 twips.
constexpr int kClientWidth = 7935 - companion::kOuterExtraWidthTwips;
constexpr int kClientHeight = 4830 - companion::kOuterExtraHeightTwips;

constexpr char kStyle[] = R"css(
#frmFavorite, #frmFavoriteCanvas { background-color: #C0FFFF; }
#frmFavorite frame > label { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmFavorite frame > border { border-color: #80A0A0; }
#frmFavorite button { font-family: "Liberation Sans"; font-size: 8.25pt; background-color: #00FFFF;
                      background-image: none; padding: 0; min-height: 0; min-width: 0; }
#frmFavorite button:hover { background-color: #40FFFF; }
#frmFavorite button:active { background-color: #00D8D8; }
#txtStrZaSacuvat { font-family: "Liberation Sans"; font-size: 9.75pt; background-color: #E0E0E0;
                   background-image: none; min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }
#lstStranice treeview.view { font-family: "Liberation Sans"; font-size: 9.75pt; background-color: #E0E0E0; }
#lstStranice treeview.view:selected { background-color: #3875D7; color: #FFFFFF; }
)css";

// The one table of this window's voice words.
const companion::VoiceWord<frmFavorite> kVoiceWords[] = {
    {"Save", &frmFavorite::Command1_Click},   {"save", &frmFavorite::Command1_Click},
    {"Delete", &frmFavorite::cmdBrisi_Click}, {"delete", &frmFavorite::cmdBrisi_Click},
    {"Cancel", &frmFavorite::Command2_Click}, {"cancel", &frmFavorite::Command2_Click},
};

// A name or an address is one line of the file: a line break that reached a box (pasted text)
// would split a favorite in two and shift every pair after it.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

frmFavorite::frmFavorite(companion::MainWindowHost& host)
    : CompanionWindow(host, "frmFavorite", "Favorites", kClientWidth, kClientHeight, 500, kStyle),
      fraSacuvaj("Save page as:"),
      fraStranice("Saved pages:") {
    BuildControls();
    Form_Load();
}

void frmFavorite::BuildControls() {
    fraSacuvaj.set_name("fraSacuvaj");
    Place(fraSacuvaj, 120, 105, 6000, 810);
    fraStranice.set_name("fraStranice");
    Place(fraStranice, 120, 1020, 6000, 3300);

    // The controls lie over their frames' inner areas, so that all of them are children of the
    // client area and take part in one Tab order.
    txtStrZaSacuvat.set_name("txtStrZaSacuvat");
    txtStrZaSacuvat.get_accessible()->set_name("Save page as:");
    txtStrZaSacuvat.set_activates_default(true);
    Place(txtStrZaSacuvat, 270, 420, 5700, 360);

    lstStranice.set_name("lstStranice");
    lstStranice.View().set_name("lstStraniceView");
    lstStranice.get_accessible()->set_name("Saved pages:");
    lstStranice.View().get_accessible()->set_name("Saved pages:");
    lstStranice.onDblClick = [this](int index) { lstStranice_DblClick(index); };
    Place(lstStranice, 270, 1335, 5700, 2835);

    SetUpButton(Command1, "Command1", "Save", "Save page (Save)");
    Place(Command1, 6270, 180, 1455, 450);
    SetUpButton(cmdBrisi, "cmdBrisi", "Delete", "Delete page (Delete)");
    Place(cmdBrisi, 6270, 735, 1455, 450);
    SetUpButton(Command2, "Command2", "Cancel", "(Cancel)");
    Place(Command2, 6270, 1290, 1455, 450);

    Command1.signal_clicked().connect(sigc::mem_fun(*this, &frmFavorite::Command1_Click));
    cmdBrisi.signal_clicked().connect(sigc::mem_fun(*this, &frmFavorite::cmdBrisi_Click));
    Command2.signal_clicked().connect(sigc::mem_fun(*this, &frmFavorite::Command2_Click));

    SetDefaultButton(Command1);
    SetCancelButton(Command2);
    SetTabOrder({&txtStrZaSacuvat, &lstStranice, &Command1, &Command2, &cmdBrisi});
    canvas_.show_all();
    txtStrZaSacuvat.grab_focus();
}

std::string frmFavorite::FilePath() const { return platform::InFolder(host_.SettingsFolder(), kFavoritesFile); }

void frmFavorite::Form_Load() {
    companion::ArmVoice(host_, timSpeech);
    // Pairs of lines, name then address, as long as the file has text; a name on the last line
    // stays without its address. Every line goes to lstTemp, every name to lstStranice.
    // A list holds at most kFavoritesCapacity names, and a line longer than a name or address
    // anyone typed takes its pair out of the list: a huge or foreign file opens at once, and
    // the file written at closing holds nothing of that kind.
    try {
        settings::LineFileReader file(FilePath());
        while (!file.AtEnd() && static_cast<std::size_t>(lstStranice.ListCount()) < kFavoritesCapacity) {
            std::optional<std::string> name = file.ReadLine(settings::kLongestLine);
            std::optional<std::string> address;
            if (!file.AtEnd()) {
                address = file.ReadLine(settings::kLongestLine);
                if (!address) continue;
            }
            if (!name) continue;
            lstTemp.push_back(*name);
            lstStranice.AddItem(*name);
            if (address) lstTemp.push_back(std::move(*address));
        }
    } catch (const settings::FileError&) {
        // No file, or one that cannot be read: no favorites.
    }
    atOpening_ = lstTemp;
    kept_ = lstTemp;
}

void frmFavorite::Command1_Click() {
    std::string name = OneLine(txtStrZaSacuvat.get_text());
    // A favorite without a name would be a blank row nobody can tell apart: nothing is saved,
    // and the name box is where the user types one.
    if (name.find_first_not_of(" \t") == std::string::npos) {
        txtStrZaSacuvat.grab_focus();
        return;
    }
    const std::string address = OneLine(host_.AddressText());
    // The list shows names only: a second entry of the same name could not be told apart from
    // the first, so the name now stands for this page.
    for (int k = 0; k < lstStranice.ListCount(); ++k) {
        if (lstStranice.List(k) != name) continue;
        auto at = static_cast<std::size_t>(2 * k + 1);
        if (at < lstTemp.size())
            lstTemp[at] = address;
        else
            lstTemp.push_back(address);  // the file's last name, read without an address
        lstStranice.SetListIndex(k);
        kept_ = lstTemp;
        return;
    }
    // A file that ended after a name left that name without an address: it gets an empty one
    // first, so that the new pair lands on its own two lines and every name keeps its address.
    if (lstTemp.size() % 2 == 1) lstTemp.emplace_back();
    lstTemp.push_back(name);
    lstTemp.push_back(address);
    lstStranice.AddItem(name);
    kept_ = lstTemp;
}

void frmFavorite::cmdBrisi_Click() {
    int k = lstStranice.ListIndex();
    if (k < 0) return;  // nothing selected: nothing to delete
    lstStranice.RemoveItem(k);
    auto at = static_cast<std::size_t>(2 * k);
    // The name, then the address that has moved into its place; a last name read without an
    // address goes alone.
    std::size_t count = std::min<std::size_t>(2, lstTemp.size() - std::min(at, lstTemp.size()));
    lstTemp.erase(lstTemp.begin() + static_cast<long>(at), lstTemp.begin() + static_cast<long>(at + count));
}

void frmFavorite::lstStranice_DblClick(int k) {
    auto address = static_cast<std::size_t>(2 * k + 1);
    // A name without an address opens nothing; the window stays open.
    if (k < 0 || address >= lstTemp.size()) return;
    host_.ShowAddress(lstTemp[address]);
    Close();
    // A plain navigation of the view: the address does not join the history.
    try {
        host_.Browser().Navigate2(host_.AddressText());
    } catch (const platform::BrowserError&) {
    }
}

void frmFavorite::Command2_Click() {
    // Cancel takes back what was changed since the last Save: a page the user saved stays
    // saved, a deletion not followed by a Save is undone.
    cancelled_ = true;
    Close();
}

void frmFavorite::Form_Unload() {
    const std::vector<std::string>& keep = cancelled_ ? kept_ : lstTemp;
    // Nothing kept: the file stays as it was found, byte for byte.
    if (cancelled_ && keep == atOpening_) return;
    try {
        settings::WriteLineFile(FilePath(), keep);
    } catch (const settings::FileError& e) {
        // The window closes all the same and the previous file stays as it was. When that
        // loses what was saved or deleted in this window, the user is told so.
        if (keep != atOpening_) companion::ShowFileWarning(*this, e, "FavoritesWarning");
    }
}

void frmFavorite::timSpeech_Timer() { companion::PollVoice(host_, *this, kVoiceWords, true); }

}  // namespace orvalis::favorites
