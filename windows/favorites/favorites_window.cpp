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

// The one table of this window's voice words.
const companion::VoiceWord<FavoritesWindow> kVoiceWords[] = {
    {&companion::kSave, &FavoritesWindow::Save},
    {&companion::kDelete, &FavoritesWindow::Delete},
    {&companion::kCancel, &FavoritesWindow::Cancel},
};

// A name or an address is one line of the file: a line break that reached a box (pasted text)
// would split a favorite in two and shift every pair after it.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

FavoritesWindow::FavoritesWindow(companion::MainWindowHost& host)
    : CompanionWindow(host, {"frmFavorite", "Favorites", kClientWidth, kClientHeight, 500}),
      saveAsFrame_("Save page as:"),
      savedPagesFrame_("Saved pages:") {
    BuildControls();
    Load();
}

void FavoritesWindow::BuildControls() {
    saveAsFrame_.set_name("fraSacuvaj");
    Place(saveAsFrame_, 120, 105, 6000, 810);
    savedPagesFrame_.set_name("fraStranice");
    Place(savedPagesFrame_, 120, 1020, 6000, 3300);

    // The controls lie over their frames' inner areas, so that all of them are children of the
    // client area and take part in one Tab order.
    PlaceEntry(nameEntry_, "txtStrZaSacuvat", "Save page as:", 270, 420, 5700, 360);
    nameEntry_.set_activates_default(true);

    pageList_.set_name("lstStranice");
    pageList_.View().set_name("lstStraniceView");
    pageList_.get_accessible()->set_name("Saved pages:");
    pageList_.View().get_accessible()->set_name("Saved pages:");
    pageList_.onDblClick = [this](int index) { OpenPage(index); };
    Place(pageList_, 270, 1335, 5700, 2835);

    PlaceButtons({
        {&saveButton_, "Command1", "Save", "Save page (Save)", 6270, 180, 1455, 450},
        {&deleteButton_, "cmdBrisi", "Delete", "Delete page (Delete)", 6270, 735, 1455, 450},
        {&cancelButton_, "Command2", "Cancel", "(Cancel)", 6270, 1290, 1455, 450},
    });

    saveButton_.signal_clicked().connect(sigc::mem_fun(*this, &FavoritesWindow::Save));
    deleteButton_.signal_clicked().connect(sigc::mem_fun(*this, &FavoritesWindow::Delete));
    cancelButton_.signal_clicked().connect(sigc::mem_fun(*this, &FavoritesWindow::Cancel));

    SetDefaultButton(saveButton_);
    SetCancelButton(cancelButton_);
    SetTabOrder({&nameEntry_, &pageList_, &saveButton_, &cancelButton_, &deleteButton_});
    canvas_.show_all();
    nameEntry_.grab_focus();
}

std::string FavoritesWindow::FilePath() const { return core::InFolder(host_.SettingsFolder(), kFavoritesFile); }

void FavoritesWindow::Load() {
    companion::ArmVoice(host_, voiceTimer);
    // Pairs of lines, name then address, as long as the file has text; a name on the last line
    // stays without its address. Every line goes to fileLines_, every name to pageList_.
    // A list holds at most kFavoritesCapacity names, and a line longer than a name or address
    // anyone typed takes its pair out of the list: a huge or foreign file opens at once, and
    // the file written at closing holds nothing of that kind.
    try {
        settings::LineFileReader file(FilePath());
        while (!file.AtEnd() && static_cast<std::size_t>(pageList_.ListCount()) < kFavoritesCapacity) {
            std::optional<std::string> name = file.ReadLine(settings::kLongestLine);
            std::optional<std::string> address;
            if (!file.AtEnd()) {
                address = file.ReadLine(settings::kLongestLine);
                if (!address) continue;
            }
            if (!name) continue;
            fileLines_.push_back(*name);
            pageList_.AddItem(*name);
            if (address) fileLines_.push_back(std::move(*address));
        }
    } catch (const settings::FileError&) {
        // No file, or one that cannot be read: no favorites.
    }
    atOpening_ = fileLines_;
    kept_ = fileLines_;
}

void FavoritesWindow::Save() {
    std::string name = OneLine(nameEntry_.get_text());
    // A favorite without a name would be a blank row nobody can tell apart: nothing is saved,
    // and the name box is where the user types one.
    if (name.find_first_not_of(" \t") == std::string::npos) {
        nameEntry_.grab_focus();
        return;
    }
    const std::string address = OneLine(host_.AddressText());
    // The list shows names only: a second entry of the same name could not be told apart from
    // the first, so the name now stands for this page.
    for (int k = 0; k < pageList_.ListCount(); ++k) {
        if (pageList_.List(k) != name) continue;
        auto at = static_cast<std::size_t>(2 * k + 1);
        if (at < fileLines_.size())
            fileLines_[at] = address;
        else
            fileLines_.push_back(address);  // the file's last name, read without an address
        pageList_.SetListIndex(k);
        kept_ = fileLines_;
        return;
    }
    // A file that ended after a name left that name without an address: it gets an empty one
    // first, so that the new pair lands on its own two lines and every name keeps its address.
    if (fileLines_.size() % 2 == 1) fileLines_.emplace_back();
    fileLines_.push_back(name);
    fileLines_.push_back(address);
    pageList_.AddItem(name);
    kept_ = fileLines_;
}

void FavoritesWindow::Delete() {
    int k = pageList_.ListIndex();
    if (k < 0) return;  // nothing selected: nothing to delete
    pageList_.RemoveItem(k);
    auto at = static_cast<std::size_t>(2 * k);
    // The name, then the address that has moved into its place; a last name read without an
    // address goes alone.
    std::size_t count = std::min<std::size_t>(2, fileLines_.size() - std::min(at, fileLines_.size()));
    fileLines_.erase(fileLines_.begin() + static_cast<long>(at), fileLines_.begin() + static_cast<long>(at + count));
}

void FavoritesWindow::OpenPage(int k) {
    auto address = static_cast<std::size_t>(2 * k + 1);
    // A name without an address opens nothing; the window stays open.
    if (k < 0 || address >= fileLines_.size()) return;
    host_.ShowAddress(fileLines_[address]);
    Close();
    // A plain navigation of the view: the address does not join the history.
    try {
        host_.Browser().Navigate2(host_.AddressText());
    } catch (const web::BrowserError&) {
    }
}

void FavoritesWindow::Cancel() {
    // Cancel takes back what was changed since the last Save: a page the user saved stays
    // saved, a deletion not followed by a Save is undone.
    cancelled_ = true;
    Close();
}

void FavoritesWindow::OnClose() {
    const std::vector<std::string>& keep = cancelled_ ? kept_ : fileLines_;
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

std::vector<const companion::CommandWord*> FavoritesWindow::VoiceWords() { return companion::WordsOf(kVoiceWords); }

void FavoritesWindow::OnVoiceTick() { companion::PollVoice(host_, *this, kVoiceWords, true); }

}  // namespace orvalis::favorites
