// Voice commands of the main window: Start and Stop, the recognition event that fills
// speechText_, the command poller, and "exit".
#include <giomm/application.h>
#include <glibmm/ustring.h>
#include <gtk/gtk.h>

#include <limits>
#include <vector>

#include "core/program_folder.h"
#include "windows/companion/command_words.h"
#include "windows/companion/voice_poll.h"
#include "windows/main_window/main_window.h"
#include "windows/teach_voice/teach_voice_window.h"
#include "voice/recognizer/command_recognizer.h"

namespace orvalis::main_window {

void MainWindow::SetSpeechRunning(bool running) {
    speechRunning_ = running;
    voiceStartButton_.set_sensitive(!running);
    voiceStopButton_.set_sensitive(running);
}

void MainWindow::StartVoice() {
    speechTimer_.SetEnabled(true);
    if (!recognizer_) {
        if (context_.makeRecognizer) {
            recognizer_ = context_.makeRecognizer();
        } else {
            voice::CommandModelFiles files = voice::ProgramCommandModel(context_.programFolder);
            // What "Teach my voice" keeps, read anew at each Start.
            files.userVoice = core::InFolder(SettingsFolder(), teach_voice::kVoiceFile);
            recognizer_ = std::make_unique<voice::CommandRecognizer>(files);
        }
        // The recogniser is a member: its handlers cannot outlive this window.
        recognizer_->SetPhraseHandler([this](const std::string& phrase) { OnPhraseRecognized(phrase); });
        recognizer_->SetFailureHandler([this](const std::string& what) { RecognitionFailed(what); });
    }
    std::string failure = recognizer_->Activate();
    if (!failure.empty()) {
        // Nothing listens: the buttons and the poller say so, and panel 1 says why.
        RecognitionFailed(failure);
        return;
    }
    SetSpeechRunning(true);
    SayListeningNotice();
}

void MainWindow::SayListeningNotice() {
    std::string notice = recognizer_->ListeningNotice();
    if (!notice.empty()) SetStatusText(notice);
}

void MainWindow::StopVoice() {
    speechTimer_.SetEnabled(false);
    if (recognizer_) recognizer_->Deactivate();
    SetSpeechRunning(false);
}

void MainWindow::HoldVoice(bool held) {
    if (held) {
        voiceHeld_ = recognizer_ && recognizer_->Active();
        if (voiceHeld_) recognizer_->Deactivate();
        return;
    }
    if (!voiceHeld_) return;
    voiceHeld_ = false;
    // Listening again, with what the lesson taught; the buttons still say it runs.
    std::string failure = recognizer_->Activate();
    if (!failure.empty()) RecognitionFailed(failure);
    else SayListeningNotice();
}

void MainWindow::RecognitionFailed(const std::string& what) {
    speechTimer_.SetEnabled(false);
    if (recognizer_) recognizer_->Deactivate();
    SetSpeechRunning(false);
    SetStatusText(what);
}

void MainWindow::OnPhraseRecognized(const std::string& phrase) {
    Glib::ustring text = speechText_.get_text();
    Glib::ustring words = phrase;
    constexpr auto kLast = std::numeric_limits<std::int16_t>::max();
    // The position has saturated at the end of its 16-bit range: from then on every phrase
    // lands at the end of the waiting text.
    int at = speechInsertPos_;
    if (at < 0 || at == kLast || at > static_cast<int>(text.size())) at = static_cast<int>(text.size());
    speechText_.insert_text(words + " ", -1, at);
    int next = speechInsertPos_ + static_cast<int>(words.size()) + 1;
    speechInsertPos_ = static_cast<std::int16_t>(next > kLast || next < 0 ? kLast : next);
}

// speechText_ as the pollers compare it: its leading and trailing blanks removed (other white
// space stays).
std::string MainWindow::SpeechKey() const { return companion::VoiceKey(speechText_.get_text()); }

bool MainWindow::WindowInFront() const {
    for (Gtk::Window* top : Gtk::Window::list_toplevels())
        if (top != this && top->get_transient_for() == this && top->get_mapped()) return true;
    return false;
}

namespace {

// A row acts as a click on its button does; "exit" has no button.
struct Row {
    const companion::CommandWord* word;
    Gtk::Button MainWindow::*button;
};

// The main window's voice words, in the order its poller tests them.
const Row kRows[] = {
    {&companion::kBack, &MainWindow::backButton_},
    {&companion::kForward, &MainWindow::forwardButton_},
    {&companion::kRefresh, &MainWindow::refreshButton_},
    {&companion::kHome, &MainWindow::homeButton_},
    {&companion::kStop, &MainWindow::stopButton_},
    {&companion::kMy, &MainWindow::myPageButton_},
    {&companion::kFavorites, &MainWindow::favoritesButton_},
    {&companion::kOptions, &MainWindow::optionsButton_},
    {&companion::kAlarm, &MainWindow::alarmButton_},
    {&companion::kDownload, &MainWindow::downloadManagerButton_},
    {&companion::kSave, &MainWindow::savePageButton_},
    {&companion::kAbout, &MainWindow::aboutButton_},
    {&companion::kExit, nullptr},
    {&companion::kOpen, &MainWindow::openButton_},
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

bool MainWindow::SpeechWaitsForMain() const {
    std::string waiting = speechText_.get_text();
    if (waiting.empty() || !speechTimer_.Enabled()) return false;
    // Not looked at yet, or looked at and one of this window's words (claimed for its next tick).
    return waiting != speechLooked_ || IsMainWord(SpeechKey());
}

void MainWindow::PollSpeech() {
    // While a companion window is open the user speaks to it, and its poller ticks at least
    // once between two ticks of this one: a new phrase is left to it for one tick. Otherwise
    // this poller, ticking first, would drop that window's words ("cancel", "OK") and act on
    // the ones both have ("save") before it saw them. A word of this window's ("back",
    // "exit") is claimed meanwhile, so that the companion leaves it here for the next tick;
    // the companion drops what neither takes.
    std::string waiting = speechText_.get_text();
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
    speechText_.set_text("");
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

void MainWindow::ExitProgram() {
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
