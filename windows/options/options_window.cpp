#include "windows/options/options_window.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include <glibmm/main.h>

#include <cmath>
#include <utility>
#include <vector>

#include "windows/options/file_association.h"
#include "windows/options/delete_all_question.h"
#include "desktop/desktop_registry.h"
#include "desktop/focus_chain.h"
#include "core/folder_lookup.h"
#include "desktop/network_settings.h"
#include "core/numeric_value.h"
#include "core/program_folder.h"
#include "core/settings/settings_files.h"
#include "desktop/twips.h"

namespace orvalis::options {

using platform::TwipsToPixels;

namespace {

// Client area 5835 x 5610 twips, placed at 4515, 3885 twips from the screen's top left.
constexpr int kClientWidth = 5835, kClientHeight = 5610;
constexpr int kScreenLeft = 4515, kScreenTop = 3885;

struct TwipRect {
    int left, top, width, height;
};

// Frames, and the places of the controls inside them (relative to the frame's top left).
constexpr TwipRect kFrame1{90, 60, 5655, 1665};
constexpr TwipRect kFrame2{90, 1830, 5655, 975};
constexpr TwipRect kFrame3{90, 2910, 2745, 885};
constexpr TwipRect kFrameDownloader{2970, 2910, 2775, 885};
constexpr TwipRect kFrame4{90, 3870, 5655, 1065};

constexpr TwipRect In(const TwipRect& frame, TwipRect r) { return {frame.left + r.left, frame.top + r.top, r.width, r.height}; }

// The voice words of the window's poller, in the order they are tested.
struct VoiceWord {
    const char* word;
    void (frmSetings::*action)();
};
constexpr VoiceWord kVoiceWords[] = {
    {"OK", &frmSetings::CmdOK_Click},
    {"Cancel", &frmSetings::CmdCansel_Click},
    {"cancel", &frmSetings::CmdCansel_Click},
};

std::string TrimSpaces(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Windows-style colours and the design's sizes; the theme would otherwise give check boxes and
// buttons larger minimum sizes than their places (the "html" box is 13 pixels high: the
// indicator with its border must fit). The greyed tick (value 2) is the theme's own tick, drawn grey.
constexpr char kStyle[] = R"css(
#frmSetings, #frmSetings .dialog-vbox, #frmSetings frame { background-color: #C0FFFF; }
#frmSetings label, #frmSetings entry, #frmSetings button { font-family: "Liberation Sans"; font-size: 8.25pt; }
#frmSetings frame > label { padding: 0 2px; }
#frmSetings frame > border { border: 1px solid #A0B0B0; border-radius: 0; }
#frmSetings button { background-color: #00FFFF; background-image: none; padding: 0; min-height: 0; min-width: 0;
                     border-radius: 0; }
#frmSetings button:hover { background-color: #60FFFF; }
#frmSetings button:active { background-color: #00D0D0; }
#TextMoja { background-color: #E0E0E0; background-image: none; min-height: 0; padding-top: 0; padding-bottom: 0;
            border-radius: 0; }
#frmSetings checkbutton, #frmSetings radiobutton { padding: 0; min-height: 0; }
#frmSetings check, #frmSetings radio { min-width: 11px; min-height: 11px; margin: 0 4px 0 0; }
#frmSetings check:indeterminate { -gtk-icon-source: -gtk-recolor(url("resource:///org/gtk/libgtk/theme/Adwaita/assets/check-symbolic.svg"));
                                  color: #808080; background-image: none; background-color: #D8D8D8; }
)css";

}  // namespace

frmSetings::frmSetings(companion::MainWindowHost& host, platform::Registry* registry)
    : Gtk::Dialog("Options", host.Window(), true),
      Frame1("My Page"),
      Label1("Enter URL:"),
      cmdInternetSet("Internet Settings"),
      Frame2("Status bar"),
      optSat("Show watch"),
      optDatum("Show date"),
      Frame3("Page History"),
      chkIzbrisi("Delete all"),
      frameDownloader("Download manager"),
      chkDownloader("Use Orvalis manager"),
      Frame4("Associate extensions"),
      chkHTML("html"),
      chkHTM("htm"),
      chkSHTML("shtml"),
      chkPHP("php"),
      CmdOK("OK"),
      CmdCansel("Cancel"),
      host_(host),
      registry_(registry),
      canvas_(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight)) {
    BuildControls();
    ApplyStyle();
    SetFocusOrder();
    ConnectHandlers();
    Form_Load();
}

frmSetings::~frmSetings() {
    timSpeech.SetEnabled(false);
    Gtk::StyleContext::remove_provider_for_screen(get_screen(), css_);
}

void frmSetings::BuildControls() {
    set_name("frmSetings");
    set_resizable(false);
    set_border_width(0);
    set_position(Gtk::WIN_POS_NONE);
    move(TwipsToPixels(kScreenLeft), TwipsToPixels(kScreenTop));
    std::string icon = platform::FindInFolderIgnoringCase(host_.ProgramFolder(), kIconFile);
    if (!icon.empty()) {
        try {
            set_icon_from_file(icon);
        } catch (const Glib::Error&) {
        }
    }
    get_content_area()->set_spacing(0);
    get_content_area()->set_border_width(0);
    get_content_area()->pack_start(canvas_, Gtk::PACK_EXPAND_WIDGET);
    canvas_.set_name("canvas");

    auto place = [this](Gtk::Widget& widget, const char* name, const TwipRect& r) {
        widget.set_name(name);
        canvas_.put(widget, TwipsToPixels(r.left), TwipsToPixels(r.top));
        widget.set_size_request(TwipsToPixels(r.width), TwipsToPixels(r.height));
    };
    // Frames first: the controls lie over them.
    place(Frame1, "Frame1", kFrame1);
    place(Frame2, "Frame2", kFrame2);
    place(Frame3, "Frame3", kFrame3);
    place(frameDownloader, "frameDownloader", kFrameDownloader);
    place(Frame4, "Frame4", kFrame4);

    place(Label1, "Label1", In(kFrame1, {150, 270, 5205, 345}));
    Label1.set_xalign(0.0f);
    Label1.set_yalign(0.0f);
    place(TextMoja, "TextMoja", {240, 570, 5205, 345});
    TextMoja.set_has_frame(true);
    TextMoja.set_activates_default(true);
    Label1.set_mnemonic_widget(TextMoja);
    place(cmdInternetSet, "cmdInternetSet", In(kFrame1, {150, 1050, 5205, 315}));

    optDatum.join_group(optSat);
    optSat.set_active(true);
    place(optSat, "optSat", In(kFrame2, {420, 360, 2475, 345}));
    place(optDatum, "optDatum", In(kFrame2, {3060, 360, 2475, 345}));

    chkIzbrisi.SetValue(0);
    place(chkIzbrisi, "chkIzbrisi", In(kFrame3, {450, 300, 1155, 315}));
    chkDownloader.SetValue(1);
    place(chkDownloader, "chkDownloader", In(kFrameDownloader, {180, 330, 2415, 285}));

    place(chkHTML, "chkHTML", In(kFrame4, {420, 270, 2055, 195}));
    place(chkHTM, "chkHTM", In(kFrame4, {420, 570, 2175, 255}));
    place(chkSHTML, "chkSHTML", In(kFrame4, {3030, 300, 2565, 225}));
    place(chkPHP, "chkPHP", In(kFrame4, {3030, 570, 2115, 255}));

    // Captions centred on their boxes' height rather than lined up by baseline with the
    // indicator, which would make a box a pixel taller than its place.
    for (Gtk::CheckButton* b : std::initializer_list<Gtk::CheckButton*>{&optSat, &optDatum, &chkIzbrisi, &chkDownloader,
                                                                       &chkHTML, &chkHTM, &chkSHTML, &chkPHP})
        b->get_child()->set_valign(Gtk::ALIGN_CENTER);

    place(CmdOK, "CmdOK", {1560, 5070, 1305, 435});
    CmdOK.set_tooltip_text("(OK)");
    CmdOK.set_can_default(true);
    place(CmdCansel, "CmdCansel", {2940, 5070, 1305, 435});
    CmdCansel.set_tooltip_text("(Cancel)");
    set_default(CmdOK);

    // What a screen reader says: the caption, for the controls that show one; the text box is
    // named by its label; frames by their captions.
    TextMoja.get_accessible()->set_name("Enter URL:");
    for (Gtk::Frame* f : {&Frame1, &Frame2, &Frame3, &frameDownloader, &Frame4})
        f->get_accessible()->set_name(f->get_label());
    for (Gtk::Button* b : std::initializer_list<Gtk::Button*>{&cmdInternetSet, &optSat, &optDatum, &chkIzbrisi,
                                                              &chkDownloader, &chkHTML, &chkHTM, &chkSHTML,
                                                              &chkPHP, &CmdOK, &CmdCansel})
        b->get_accessible()->set_name(b->get_label());

    canvas_.show_all();
    TextMoja.grab_focus();
}

void frmSetings::ApplyStyle() {
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(kStyle);
    Gtk::StyleContext::add_provider_for_screen(get_screen(), css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void frmSetings::SetFocusOrder() {
    platform::SetFocusChain(canvas_, {&TextMoja, &cmdInternetSet, &optSat, &optDatum, &chkIzbrisi, &chkDownloader,
                                      &chkHTML, &chkHTM, &chkSHTML, &chkPHP, &CmdOK, &CmdCansel});
}

void frmSetings::ConnectHandlers() {
    CmdOK.signal_clicked().connect(sigc::mem_fun(*this, &frmSetings::CmdOK_Click));
    CmdCansel.signal_clicked().connect(sigc::mem_fun(*this, &frmSetings::CmdCansel_Click));
    cmdInternetSet.signal_clicked().connect(sigc::mem_fun(*this, &frmSetings::cmdInternetSet_Click));
    timSpeech.SignalTick().connect(sigc::mem_fun(*this, &frmSetings::timSpeech_Timer));
}

platform::Registry& frmSetings::Registry() {
    if (registry_) return *registry_;
    if (!ownRegistry_) ownRegistry_ = std::make_unique<platform::DesktopRegistry>();
    return *ownRegistry_;
}

// Load: any failure ends it quietly where it happens; the window opens all the same.
void frmSetings::Form_Load() {
    companion::ArmVoice(host_, timSpeech);
    settings::MojaLines moja = settings::ReadMoja(host_.SettingsFolder());
    if (!moja.myPage) return;
    TextMoja.set_text(*moja.myPage);
    if (!moja.clockMode || !moja.downloader) return;
    // Rounded to a whole number, halves to the even neighbour (the default rounding mode).
    double value = std::nearbyint(platform::NumericValue(*moja.downloader));
    if (value == 0.0 || value == 1.0 || value == 2.0) chkDownloader.SetValue(static_cast<int>(value));
}

void frmSetings::MakeAssociate(const std::string& NovaExtension) {
    CAssociate association(Registry());
    association.Title = NovaExtension + " File";
    association.Class = kAssociationClass;
    association.Extension = "." + NovaExtension;
    association.AppCommand = platform::InFolder(host_.ProgramFolder(), kProgramFile);
    association.DefaultIcon = platform::InFolder(host_.ProgramFolder(), kIconFile);
    association.Associate();
}

// OK: with "Delete all" ticked it asks first (below); any failure ends it quietly at the
// failing step; the steps done stay done and the window stays open, so the user can mend the
// cause and press OK again.
void frmSetings::CmdOK_Click() {
    if (unloaded_) return;
    if (question_) {  // already asked: the question is the answer to wait for
        question_->present();
        return;
    }
    if (chkIzbrisi.Value() == 1) {
        AskDeleteAll();
        return;
    }
    ApplyOk(false, 0);
}

void frmSetings::AskDeleteAll() {
    // Not a modal loop: the question is shown, and its answer comes as an event.
    question_ = std::make_unique<DeleteAllQuestion>(*this);
    question_->signal_response().connect([this](int response) {
        const unsigned kinds = question_->WebsiteDataKinds();
        DropQuestion();
        // Cancel keeps everything, this window open with it.
        if (response == Gtk::RESPONSE_OK) ApplyOk(true, kinds);
    });
    question_->show();
}

void frmSetings::DropQuestion() {
    if (!question_) return;
    question_->hide();
    // Destroyed once its own signal has finished.
    Glib::signal_idle().connect_once([question = std::shared_ptr<DeleteAllQuestion>(std::move(question_))] {});
}

void frmSetings::ApplyOk(bool deleteHistory, unsigned websiteData) {
    const std::string& folder = host_.SettingsFolder();
    try {
        const std::pair<ValueCheckBox*, const char*> extensions[] = {
            {&chkHTML, "html"}, {&chkHTM, "htm"}, {&chkSHTML, "shtml"}, {&chkPHP, "php"}};
        for (const auto& [box, extension] : extensions)
            if (box->Value() == 1) MakeAssociate(extension);
        settings::WriteMoja(folder, TextMoja.get_text(), optSat.get_active(), chkDownloader.Value());
        host_.SetDownloadSwitch(chkDownloader.Value() != 0);
        host_.SetClockStyle(optSat.get_active() ? platform::kPanelTime : platform::kPanelDate);
        if (deleteHistory) {
            host_.ClearHistory();
            // An empty history is an empty file: no blank line that a later start would read
            // back as an entry.
            settings::WriteHistory(folder, {});
            if (websiteData != 0) {
                // The engine clears in its own time; the browser lives as long as the main
                // window, which hears how it went.
                companion::MainWindowHost* host = &host_;
                host_.Browser().ClearWebsiteData(websiteData, [host](bool cleared) {
                    if (!cleared) host->SetStatusText(kWebsiteDataNotClearedText);
                });
            }
        }
    } catch (const std::exception&) {
        return;
    }
    Unload();
}

void frmSetings::CmdCansel_Click() { Unload(); }

void frmSetings::cmdInternetSet_Click() {
    switch (platform::StartNetworkSettingsPanel()) {
        case platform::PanelStart::kStarted: break;
        case platform::PanelStart::kNotInstalled: host_.SetStatusText(kNoSettingsPanelText); break;
        case platform::PanelStart::kFailed: host_.SetStatusText(kSettingsPanelFailedText); break;
    }
}

void frmSetings::timSpeech_Timer() {
    // Each comparison reads the recognised text afresh: an action may change it.
    bool acted = false;
    for (const auto& row : kVoiceWords)
        if (TrimSpaces(host_.SpeechText()) == row.word) {
            (this->*row.action)();
            acted = true;
        }
    companion::DoneWithSpeech(host_, acted);
}

void frmSetings::ShowModal() {
    if (unloaded_) return;
    run();
}

void frmSetings::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    DropQuestion();
    timSpeech.SetEnabled(false);
    hide();  // ends a modal run()
}

bool frmSetings::on_delete_event(GdkEventAny*) {
    // The close box is Cancel.
    CmdCansel_Click();
    return true;
}

bool frmSetings::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_Escape:
            // Esc presses the cancel button.
            CmdCansel.clicked();
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: {
            // Enter presses the default button, unless the focus is on another push button,
            // which Enter presses instead.
            Gtk::Widget* focus = get_focus();
            if (focus == &cmdInternetSet || focus == &CmdCansel) break;
            CmdOK.clicked();
            return true;
        }
        default: break;
    }
    return Gtk::Dialog::on_key_press_event(event);
}

}  // namespace orvalis::options
