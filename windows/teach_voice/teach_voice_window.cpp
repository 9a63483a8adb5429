/*
 * Runs a lesson in which the user speaks the command words, and stores the result as voice
 * templates. An utterance goes from recognizer_ through OnHeard into lesson_, and ShowLesson then
 * redraws the controls from lesson_, kept_ and listening_. Save merges the new words into a copy
 * of kept_, the words of earlier lessons, and writes that to the file. The main window's
 * recogniser is held before this window's own one starts and released after it is destroyed, so
 * the order in StartListening and OnClose matters.
 */
#include "windows/teach_voice/teach_voice_window.h"

#include <glib.h>
#include <glibmm/main.h>

#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "core/program_folder.h"
#include "core/settings/line_file.h"
#include "voice/recognizer/command_recognizer.h"
#include "voice/recognizer/status_texts.h"
#include "windows/companion/command_words.h"

namespace orvalis::teach_voice {

namespace {

// Client area 5400 x 2760 twips.
constexpr int kClientWidth = 5400, kClientHeight = 2760;

std::vector<std::string> AllCommandWords() {
    std::vector<std::string> words;
    for (const companion::CommandWord* w : companion::kCommandWords) words.emplace_back(w->label);
    return words;
}

// The attribute lets the compiler check the arguments, from the second on, against the format. It
// stands on a separate declaration because GCC does not take it after the declarator of a
// definition.
std::string Filled(const char* format, ...) __attribute__((format(printf, 1, 2)));
// g_strdup_vprintf allocates as much as the text needs, so a long reason is not cut. A std::string
// has to be passed as c_str(), since the arguments are variadic.
std::string Filled(const char* format, ...) {
    va_list args;
    va_start(args, format);
    gchar* text = g_strdup_vprintf(format, args);
    va_end(args);
    std::string out = text;
    g_free(text);
    return out;
}

}  // namespace

TeachVoiceWindow::TeachVoiceWindow(companion::MainWindowHost& host)
    : CompanionWindow(host, {"frmTeachVoice", kCaption, kClientWidth, kClientHeight, 1000}),
      lesson_(AllCommandWords(), voice::kLessonTakes, voice::kMostTakesApart) {
    BuildControls();
    ConnectHandlers();
    std::string fault;
    std::string heard = kListeningText;
    if (!kept_.Load(VoicePath(), fault)) {
        // Whatever a failed load left behind is cleared, so Save merges into an empty set.
        kept_ = voice::VoiceTemplates();
        heard = Filled(kUnreadableText, fault.c_str());
    }
    // Drawn before listening starts: if that fails, Deaf puts its reason in place of this text
    // instead of being overwritten by it.
    ShowLesson(heard);
    StartListening();
}

// When the base destructor runs, this class's members are gone and virtual calls no longer reach
// its overrides, so the closing steps have to run here.
TeachVoiceWindow::~TeachVoiceWindow() { RunClosingSteps(); }

std::string TeachVoiceWindow::VoicePath() const { return core::InFolder(host_.SettingsFolder(), kVoiceFile); }

void TeachVoiceWindow::BuildControls() {
    set_transient_for(host_.Window());
    SetProgramIcon();
    PlaceNamed({
        {&promptLabel_, "lblPrompt", {120, 120, 5160, 540}},
        {&stepLabel_, "lblStep", {120, 720, 5160, 300}},
        {&progressBar_, "prgLesson", {120, 1080, 5160, 195}},
        {&heardLabel_, "lblHeard", {120, 1380, 5160, 540}},
        {&taughtLabel_, "lblTaught", {120, 1965, 3700, 255}},
    });
    // Four buttons of 1215 twips with gaps of 100 fill 5160, the width of the labels above. The
    // forget button ends at the same right edge, 3900 + 1380 = 5280, and starts 80 twips after
    // taughtLabel_.
    PlaceButtons({
        {&againButton_, "cmdAgain", "Say again", "(Say the word again from its first time)", 120, 2280, 1215, 375},
        {&skipButton_, "cmdSkip", "Skip word", "(Keep what this word had and go on)", 1435, 2280, 1215, 375},
        {&saveButton_, "cmdSave", "Save", "(Keep the words taught)", 2750, 2280, 1215, 375},
        {&cancelButton_, "cmdCancel", "Cancel", "(Close without keeping anything)", 4065, 2280, 1215, 375},
        {&forgetButton_, "cmdForget", "Forget my voice", "(Drop every word taught before)", 3900, 1920, 1380, 300},
    });
    for (Gtk::Label* l : {&promptLabel_, &stepLabel_, &heardLabel_, &taughtLabel_}) l->set_xalign(0.0f);
    heardLabel_.set_line_wrap(true);
    heardLabel_.set_yalign(0.0f);
    // A screen reader says each new prompt and what was heard as they change.
    promptLabel_.get_accessible()->set_role(Atk::ROLE_STATUSBAR);
    heardLabel_.get_accessible()->set_role(Atk::ROLE_STATUSBAR);
    progressBar_.get_accessible()->set_name("Lesson progress");
    // Enter keeps what was taught, Esc leaves without it.
    SetDefaultButton(saveButton_);
    SetCancelButton(cancelButton_);
    SetTabOrder({&againButton_, &skipButton_, &saveButton_, &cancelButton_, &forgetButton_});
    canvas_.show_all();
    // Where a stray Enter or Space does least: the word is only asked for again.
    againButton_.grab_focus();
}

void TeachVoiceWindow::ConnectHandlers() {
    againButton_.signal_clicked().connect(sigc::mem_fun(*this, &TeachVoiceWindow::SayAgain));
    skipButton_.signal_clicked().connect(sigc::mem_fun(*this, &TeachVoiceWindow::SkipWord));
    saveButton_.signal_clicked().connect(sigc::mem_fun(*this, &TeachVoiceWindow::Save));
    cancelButton_.signal_clicked().connect(sigc::mem_fun(*this, &TeachVoiceWindow::Cancel));
    forgetButton_.signal_clicked().connect(sigc::mem_fun(*this, &TeachVoiceWindow::ForgetVoice));
}

void TeachVoiceWindow::StartListening() {
    // The main window's recogniser lets go of the microphone first, and hears nothing said here.
    host_.HoldVoice(true);
    // Remembered so that OnClose gives the voice back once, and just when it was taken.
    held_ = true;
    recognizer_ = std::make_unique<voice::CommandRecognizer>(voice::ProgramCommandModel(host_.ProgramFolder()),
                                                             host_.VoiceSource());
    // The recogniser is a member: its handlers cannot outlive this window.
    recognizer_->SetUtteranceHandler([this](const std::vector<float>& features) { OnHeard(features); });
    recognizer_->SetFailureHandler([this](const std::string& what) { Deaf(what); });
    // The handlers are set before this call, so nothing reported during activation is lost. An
    // empty string means success; a returned reason ends in Deaf, as a later failure does.
    std::string failure = recognizer_->Activate();
    if (!failure.empty()) Deaf(failure);
}

// Nothing sets listening_ to true again, so after a failure the lesson stays deaf until the window
// is opened anew. The flag changes before ShowLesson, which reads it to grey out two buttons.
void TeachVoiceWindow::Deaf(const std::string& why) {
    listening_ = false;
    // The recogniser says why in the words of status panel 1 ("Voice commands off: no
    // microphone found"); here it is the lesson that cannot listen.
    const std::string prefix = voice::kVoiceOffPrefix;
    // rfind from position 0 matches the prefix at the very start or not at all; a reason without
    // it is shown whole.
    ShowLesson(Filled(kCannotListenText, (why.rfind(prefix, 0) == 0 ? why.substr(prefix.size()) : why).c_str()));
}

void TeachVoiceWindow::OnHeard(const std::vector<float>& features) {
    if (Closed() || lesson_.Finished()) return;
    // Heard moves the lesson on first, so Finished and Word below describe the state after this
    // take. That is how the last word gets the closing text instead of a call for the next one.
    switch (lesson_.Heard(features)) {
        case voice::VoiceLesson::Outcome::kKept: ShowLesson(kHeardOnceText); break;
        case voice::VoiceLesson::Outcome::kWordTaught: ShowLesson(lesson_.Finished() ? kAllTaughtText : kHeardWordText); break;
        case voice::VoiceLesson::Outcome::kTakesApart: ShowLesson(Filled(kTakesApartText, lesson_.Word().c_str())); break;
        case voice::VoiceLesson::Outcome::kFinished: break;
    }
}

void TeachVoiceWindow::SayAgain() {
    if (Closed() || lesson_.Finished()) return;
    lesson_.Again();
    ShowLesson(kListeningText);
}

void TeachVoiceWindow::SkipWord() {
    if (Closed() || lesson_.Finished()) return;
    lesson_.Skip();
    ShowLesson(lesson_.Finished() ? kAllTaughtText : kListeningText);
}

// Works in the middle of a lesson too, as soon as one word is taught. The merge is made on a copy:
// if writing fails, kept_ still holds what it held before and the user can try again.
void TeachVoiceWindow::Save() {
    if (Closed() || lesson_.WordsTaught() == 0) return;
    voice::VoiceTemplates merged = kept_;
    lesson_.MergeInto(merged);
    try {
        settings::WriteWholeFile(VoicePath(), merged.Serialize());
    } catch (const std::exception& e) {
        ShowLesson(Filled(kNotSavedText, e.what()));
        return;
    }
    kept_ = std::move(merged);
    Close();
}

void TeachVoiceWindow::ForgetVoice() {
    if (Closed() || kept_.Empty()) return;
    // The question does not block this code, so a second request can arrive while the first is
    // open; it brings up the same dialog.
    if (question_) {
        question_->present();
        return;
    }
    // Not a modal loop: the question is shown, and its answer comes as an event.
    question_ = std::make_unique<Gtk::MessageDialog>(*this, kForgetQuestion, false, Gtk::MESSAGE_QUESTION,
                                                     Gtk::BUTTONS_NONE, true);
    question_->set_title(kCaption);
    question_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    question_->add_button("Forget", Gtk::RESPONSE_OK);
    // Enter on the question keeps the voice. Closing the dialog by other means sends a response
    // other than OK, which drops nothing either.
    question_->set_default_response(Gtk::RESPONSE_CANCEL);
    question_->signal_response().connect([this](int response) {
        // The dialog goes once its signal has returned (never after this window, which the
        // connection is tracked by).
        question_->hide();
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &TeachVoiceWindow::DropQuestion));
        if (response == Gtk::RESPONSE_OK) Forget();
    });
    question_->show();
}

// Runs from the idle handler. If ForgetVoice has presented the hidden dialog again in the
// meantime, it is visible and stays.
void TeachVoiceWindow::DropQuestion() {
    if (question_ && !question_->get_visible()) question_.reset();
}

void TeachVoiceWindow::Forget() {
    // A file that is already gone counts as forgotten. On other errors kept_ stays as it is;
    // lesson_ is untouched either way, so words taught in this lesson can still be saved.
    if (::unlink(VoicePath().c_str()) != 0 && errno != ENOENT) {
        ShowLesson(Filled(kNotForgottenText, g_strerror(errno)));
        return;
    }
    kept_ = voice::VoiceTemplates();
    ShowLesson(kForgottenText);
}

// Redraws everything from the current state, so callers change lesson_, kept_ or listening_ first.
// `heard` is the one text it does not work out itself.
void TeachVoiceWindow::ShowLesson(const std::string& heard) {
    const size_t words = lesson_.WordCount();
    if (lesson_.Finished()) {
        promptLabel_.set_text(kDoneText);
        stepLabel_.set_text("");
    } else {
        promptLabel_.set_text(Filled(kSayText, lesson_.Word().c_str()));
        stepLabel_.set_text(Filled(lesson_.Take() == 0 ? kFirstTimeText : kSecondTimeText, lesson_.WordIndex() + 1, words));
    }
    // With 10 words and the third being asked, the index is 2: the step reads "Word 3 of 10" and
    // the bar stands at 0.2. An empty list shows a full bar and avoids dividing by zero.
    progressBar_.set_fraction(words ? static_cast<double>(lesson_.WordIndex()) / static_cast<double>(words) : 1.0);
    heardLabel_.set_text(heard);
    const size_t kept = kept_.Words().size();
    taughtLabel_.set_text(kept ? Filled(kTaughtKeptText, lesson_.WordsTaught(), words, kept)
                               : Filled(kTaughtText, lesson_.WordsTaught(), words));
    forgetButton_.set_sensitive(kept > 0);
    // Nothing to say a word to once the microphone is gone: what was taught may still be saved.
    againButton_.set_sensitive(listening_ && !lesson_.Finished());
    skipButton_.set_sensitive(listening_ && !lesson_.Finished());
    saveButton_.set_sensitive(lesson_.WordsTaught() > 0);
    // At the end the again and skip buttons are greyed out and cannot take the keyboard, so the
    // focus moves to Save, or to Cancel when no word was taught.
    if (!lesson_.Finished()) return;
    if (saveButton_.is_sensitive()) saveButton_.grab_focus();
    else cancelButton_.grab_focus();
}

// May run more than once: resetting an empty pointer does nothing, and held_ keeps the voice from
// being released twice. The question goes first because its response handler calls into this
// window.
void TeachVoiceWindow::OnClose() {
    question_.reset();
    // The microphone is let go before the main window's recogniser takes it again.
    recognizer_.reset();
    if (held_) host_.HoldVoice(false);
    held_ = false;
}

}  // namespace orvalis::teach_voice
