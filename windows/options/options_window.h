#pragma once
// The options window: My Page, the clock panel's mode, the download manager switch, clearing
// the address history, file associations for web pages, and the desktop's network settings.
// Each opening creates it afresh; its load reads Moja.ini, and OK writes it and applies the
// settings to the main window.
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include <memory>
#include <string>

#include "windows/companion/main_window_host.h"
#include "windows/options/delete_all_question.h"
#include "windows/options/value_check_box.h"
#include "desktop/design_canvas.h"
#include "desktop/gui_timer.h"
#include "core/registry.h"

namespace orvalis::options {

// The texts the window writes into the main window's status panel when the network settings
// panel cannot be opened.
inline constexpr char kNoSettingsPanelText[] = "No network settings panel is installed";
inline constexpr char kSettingsPanelFailedText[] = "The network settings panel could not be started";
// The text of the main window's status panel when the engine could not clear what "Delete all"
// was asked to clear besides the history.
inline constexpr char kWebsiteDataNotClearedText[] = "Cookies, site data or cache could not be deleted";

// What MakeAssociate registers: one class for every extension, the program folder's
// executable and its icon.
inline constexpr char kAssociationClass[] = "A sample extension.NewExt";
inline constexpr char kProgramFile[] = "Orvalis";
inline constexpr char kIconFile[] = "Orvalis.png";

class frmSetings : public Gtk::Dialog {
public:
    // Creates the window with its controls at their first values, modal to the main window,
    // and runs its load. `registry` receives the associations; null: the desktop's registry.
    explicit frmSetings(companion::MainWindowHost& host, platform::Registry* registry = nullptr);
    ~frmSetings() override;

    // --- controls, named as the window's design names them ---
    Gtk::Frame Frame1;  // "My Page"
    Gtk::Label Label1;
    Gtk::Entry TextMoja;
    Gtk::Button cmdInternetSet;
    Gtk::Frame Frame2;  // "Status bar"
    Gtk::RadioButton optSat, optDatum;
    Gtk::Frame Frame3;  // "Page History"
    ValueCheckBox chkIzbrisi;
    Gtk::Frame frameDownloader;
    ValueCheckBox chkDownloader;
    Gtk::Frame Frame4;  // "Associate extensions"
    ValueCheckBox chkHTML, chkHTM, chkSHTML, chkPHP;
    Gtk::Button CmdOK, CmdCansel;
    platform::GuiTimer timSpeech{500};

    // Shows the window modal; returns when it has closed.
    void ShowModal();
    // True once OK or Cancel has closed the window.
    bool Unloaded() const { return unloaded_; }

    // Associates the extension `NovaExtension` (without its dot) with the program. Throws
    // AssociateError.
    void MakeAssociate(const std::string& NovaExtension);

    // The question "Delete all" asks while it is up, else null.
    DeleteAllQuestion* Question() { return question_.get(); }
    // --- handlers: the same for a click, a key and a voice command ---
    void CmdOK_Click();
    void CmdCansel_Click();
    void cmdInternetSet_Click();
    void timSpeech_Timer();

protected:
    bool on_delete_event(GdkEventAny* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void BuildControls();
    void ApplyStyle();
    void SetFocusOrder();
    void ConnectHandlers();
    void Form_Load();
    void Unload();
    // "Delete all" asks before anything is done; its answer applies OK or leaves all as it is.
    void AskDeleteAll();
    void DropQuestion();
    // OK's steps; `websiteData`: what the engine clears besides the history (WebsiteData flags).
    void ApplyOk(bool deleteHistory, unsigned websiteData);
    platform::Registry& Registry();

    companion::MainWindowHost& host_;
    platform::Registry* registry_;
    std::unique_ptr<platform::Registry> ownRegistry_;
    platform::DesignCanvas canvas_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    bool unloaded_ = false;
    std::unique_ptr<DeleteAllQuestion> question_;  // while "Delete all" is being asked
};

}  // namespace orvalis::options
