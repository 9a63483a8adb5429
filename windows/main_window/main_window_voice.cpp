// Voice commands of the main window: Start and Stop, the recognition event that fills
// txtSpeech, the command poller, and "exit".
#include <giomm/application.h>
#include <glibmm/ustring.h>
#include <gtk/gtk.h>

#include <limits>
#include <vector>

#include "core/program_folder.h"
#include "windows/companion/command_words.h"
#include "windows/companion/voice_poll.h"
#include "windows/main_window/main_window.h"
#include "voice/recognizer/command_recognizer.h"

namespace orvalis::main_window {

void InternetE::SetSpeechRunning(bool running) {
    speechRunning = running;
    btnStart.set_sensitive(!running);
    btnStop.set_sensitive(running);
}

void InternetE::btnStart_Click() {
    timSpeech.SetEnabled(true);
    if (!RecoContext) {
        RecoContext = context_.makeRecognizer
                          ? context_.makeRecognizer()
                          : std::make_unique<voice::CommandRecognizer>(voice::ProgramCommandModel(context_.programFolder));
        // The recogniser is a member: its handlers cannot outlive this window.
        RecoContext->SetPhraseHandler([this](const std::string& phrase) { RecoContext_Recognition(phrase); });
        RecoContext->SetFailureHandler([this](const std::string& what) { RecognitionFailed(what); });
    }
    std::string failure = RecoContext->Activate();
    if (!failure.empty()) {
        // Nothing listens: the buttons and the poller say so, and panel 1 says why.
        RecognitionFailed(failure);
        return;
    }
    SetSpeechRunning(true);
}

void InternetE::btnStop_Click() {
    timSpeech.SetEnabled(false);
    if (RecoContext) RecoContext->Deactivate();
    SetSpeechRunning(false);
}

void InternetE::RecognitionFailed(const std::string& what) {
    timSpeech.SetEnabled(false);
    if (RecoContext) RecoContext->Deactivate();
    SetSpeechRunning(false);
    SetStatusText(what);
}

void InternetE::RecoContext_Recognition(const std::string& phrase) {
    Glib::ustring text = txtSpeech.get_text();
    Glib::ustring words = phrase;
    constexpr auto kLast = std::numeric_limits<std::int16_t>::max();
    // The position has saturated at the end of its 16-bit range: from then on every phrase
    // lands at the end of the waiting text.
    int at = speechInsertPos;
    if (at < 0 || at == kLast || at > static_cast<int>(text.size())) at = static_cast<int>(text.size());
    txtSpeech.insert_text(words + " ", -1, at);
    int next = speechInsertPos + static_cast<int>(words.size()) + 1;
    speechInsertPos = static_cast<std::int16_t>(next > kLast || next < 0 ? kLast : next);
}

// txtSpeech as the pollers compare it: its leading and trailing blanks removed (other white
// space stays).
std::string InternetE::SpeechKey() const { return companion::VoiceKey(txtSpeech.get_text()); }

bool InternetE::WindowInFront() const {
    for (Gtk::Window* top : Gtk::Window::list_toplevels())
        if (top != this && top->get_transient_for() == this && top->get_mapped()) return true;
    return false;
}

namespace {

// A row acts as a click on its button does; "exit" has no button.
struct Row {
    const companion::CommandWord* word;
    Gtk::Button InternetE::*button;
};

// The main window's voice words, in the order its poller tests them.
const Row kRows[] = {
    {&companion::kBack, &InternetE::CmdBack},
    {&companion::kForward, &InternetE::CmdNaprijed},
    {&companion::kRefresh, &InternetE::CmdRefresh},
    {&companion::kHome, &InternetE::CmdHome},
    {&companion::kStop, &InternetE::Command1},
    {&companion::kMy, &InternetE::cmdMy},
    {&companion::kFavorites, &InternetE::cmdOmiljene},
    {&companion::kOptions, &InternetE::cmdOpcije},
    {&companion::kAlarm, &InternetE::cmdAlarm},
    {&companion::kDownload, &InternetE::cmdDownloader},
    {&companion::kSave, &InternetE::cmdSacuvajStranicu},
    {&companion::kAbout, &InternetE::cmdAbout},
    {&companion::kExit, nullptr},
    {&companion::kOpen, &InternetE::CmdGO},
};

bool IsMainWord(const std::string& key) {
    for (const Row& row : kRows)
        if (companion::Says(*row.word, key)) return true;
    return false;
}

}  // namespace

std::vector<const companion::CommandWord*> MainWindowVoiceWords() {
    std::vector<const companion::CommandWord*> words;
    for (const Row& row : kRows) words.push_back(row.word);
    return words;
}

bool InternetE::SpeechWaitsForMain() const {
    std::string waiting = txtSpeech.get_text();
    if (waiting.empty() || !timSpeech.Enabled()) return false;
    // Not looked at yet, or looked at and one of this window's words (claimed for its next tick).
    return waiting != speechLooked_ || IsMainWord(SpeechKey());
}

void InternetE::timSpeech_Timer() {
    // While a companion window is open the user speaks to it, and its poller ticks at least
    // once between two ticks of this one: a new phrase is left to it for one tick. Otherwise
    // this poller, ticking first, would drop that window's words ("cancel", "OK") and act on
    // the ones both have ("save") before it saw them. A word of this window's ("back",
    // "exit") is claimed meanwhile, so that the companion leaves it here for the next tick;
    // the companion drops what neither takes.
    std::string waiting = txtSpeech.get_text();
    if (!waiting.empty() && waiting != speechLooked_ && WindowInFront()) {
        speechLooked_ = waiting;
        return;
    }
    speechLooked_.clear();
    // In this order; every row that matches acts, each reading the field afresh, since an
    // action (a window whose load empties the field) changes what the later rows see.
    for (const Row& row : kRows) {
        if (!companion::Says(*row.word, SpeechKey())) continue;
        if (row.button)
            // The button's click, whether or not it is greyed out at this moment.
            (this->*row.button).clicked();
        else
            ExitProgram();
    }
    // What matched nothing (another phrase, or two run together) is dropped.
    txtSpeech.set_text("");
}

namespace {

// What the close box does: a delete event for the window, handled at once, and the window
// destroyed when no handler keeps it. Not through gtk_window_close, which only queues the event
// (the program could end before the window ran its closing steps), nor through the event
// dispatcher, which holds it back from a window behind a modal one.
void CloseAsItsCloseBoxDoes(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (!surface) return;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(surface));
    event->any.send_event = TRUE;
    g_object_ref(window);
    if (!gtk_widget_event(GTK_WIDGET(window), event)) gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(window);
    gdk_event_free(event);
}

}  // namespace

void InternetE::ExitProgram() {
    // Companion windows first, each closed as its close box closes it, so each runs its own
    // closing steps (a modal one's nested loop ends when this tick returns to it). Tooltips,
    // menus and windows already closed are not the user's windows. The list is held while it
    // is walked: closing one window may destroy another.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) g_object_ref(item->data);
    for (GList* item = toplevels; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (window == gobj() || !gtk_widget_get_visible(GTK_WIDGET(window)) ||
            gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
            continue;
        CloseAsItsCloseBoxDoes(window);
    }
    g_list_free_full(toplevels, g_object_unref);
    // This window last: its closing step writes the address history. Already closed, it has
    // written it.
    if (get_visible()) CloseAsItsCloseBoxDoes(gobj());
    // Then the program ends, even should a window have declined to close: once this tick has
    // returned through the nested loops of the modal windows just closed.
    if (auto app = Gio::Application::get_default()) app->quit();
}

}  // namespace orvalis::main_window
