#pragma once
// The options window: My Page, the clock panel's mode, the download manager switch, clearing
// the address history, file associations for web pages, and the desktop's network settings.
// Each opening creates it afresh; its load reads Moja.ini, and OK writes it and applies the
// settings to the main window.
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include <memory>
#include <string>
#include <vector>

#include "core/registry.h"
#include "windows/companion/command_words.h"
#include "windows/companion/companion_window.h"
#include "windows/options/delete_all_question.h"
#include "windows/options/value_check_box.h"
#include "windows/teach_voice/teach_voice_window.h"

namespace orvalis::options {

// The texts the window writes into the main window's status panel when the network settings
// panel cannot be opened.
inline constexpr char kNoSettingsPanelText[] = "No network settings panel is installed";
inline constexpr char kSettingsPanelFailedText[] = "The network settings panel could not be started";
// The text of the main window's status panel when the engine could not clear what "Delete all"
// was asked to clear besides the history.
inline constexpr char kWebsiteDataNotClearedText[] = "Cookies, site data or cache could not be deleted";

// What AssociateExtension registers: one class for every extension, the program folder's
// executable and its icon.
inline constexpr char kAssociationClass[] = "A sample extension.NewExt";
inline constexpr char kProgramFile[] = "Orvalis";
inline constexpr const char* kIconFile = companion::kProgramIconFile;

class OptionsWindow : public companion::CompanionWindow {
public:
    // Creates the window with its controls at their first values, modal to the main window,
    // and runs its load. `registry` receives the associations; null: the desktop's registry.
    explicit OptionsWindow(companion::MainWindowHost& host, core::Registry* registry = nullptr);

    // The words its voice poller answers to, in the order it tests them.
    static std::vector<const companion::CommandWord*> VoiceWords();

    // --- controls ---
    Gtk::Frame myPageFrame_;
    Gtk::Label myPageLabel_;
    Gtk::Entry myPageEntry_;
    Gtk::Button networkSettingsButton_;
    Gtk::Frame statusBarFrame_;
    Gtk::RadioButton watchOption_, dateOption_;
    Gtk::Frame historyFrame_;
    ValueCheckBox deleteAllBox_;
    Gtk::Frame downloaderFrame_;
    ValueCheckBox downloaderBox_;
    Gtk::Frame extensionsFrame_;
    ValueCheckBox htmlBox_, htmBox_, shtmlBox_, phpBox_;
    Gtk::Button okButton_, cancelButton_;
    Gtk::Button teachVoiceButton_;

    // Associates the extension `extension` (without its dot) with the program. Throws
    // AssociateError.
    void AssociateExtension(const std::string& extension);

    // The question "Delete all" asks while it is up, else null.
    DeleteAllQuestion* Question() { return question_.get(); }
    // --- handlers: the same for a click, a key and a voice command ---
    void Ok();
    void Cancel();
    void OpenNetworkSettings();
    // "Teach my voice": its window over this one, until it closes.
    void TeachVoice();
    teach_voice::TeachVoiceWindow* Lesson() { return lesson_.get(); }


protected:
    // Enter presses OK wherever the focus stands, except on another push button.
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void BuildControls();
    void PlaceControls();
    void SetAccessibleNames();
    void ConnectHandlers();
    void Load();
    void OnClose() override;
    void OnVoiceTick() override;
    // "Delete all" asks before anything is done; its answer applies OK or leaves all as it is.
    void AskDeleteAll();
    void DropQuestion();
    // OK's steps; `websiteData`: what the engine clears besides the history (WebsiteData flags).
    void ApplyOk(bool deleteHistory, unsigned websiteData);
    core::Registry& Registry();

    core::Registry* registry_;
    std::unique_ptr<core::Registry> ownRegistry_;
    std::unique_ptr<DeleteAllQuestion> question_;  // while "Delete all" is being asked
    std::unique_ptr<teach_voice::TeachVoiceWindow> lesson_;  // while "Teach my voice" is open
    void DropLesson();
};

}  // namespace orvalis::options
