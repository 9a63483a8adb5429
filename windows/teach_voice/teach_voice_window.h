#pragma once
// "Teach my voice": the user says each command word twice; what the microphone heard is kept in
// the settings folder (MyVoice.bin) and weighed with the classifier from the next activation on,
// so the words of the person at the microphone are heard best. While the lesson listens, the
// main window's recogniser is held, so no word said to the lesson acts in any window; for the
// same reason this window answers to no voice command itself.
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/progressbar.h>

#include <memory>
#include <string>
#include <vector>

#include "voice/inference/voice_lesson.h"
#include "voice/inference/voice_templates.h"
#include "windows/companion/companion_window.h"

namespace orvalis::voice {
class CommandRecognizer;
}

namespace orvalis::teach_voice {

inline constexpr char kCaption[] = "Teach my voice";
// The templates file, in the settings folder.
inline constexpr char kVoiceFile[] = "MyVoice.bin";

// What the window says; each with the word or the reason filled in where it has a %s.
inline constexpr char kSayText[] = "Say \"%s\"";
inline constexpr char kFirstTimeText[] = "Word %zu of %zu, the first time";
inline constexpr char kSecondTimeText[] = "Word %zu of %zu, once more";
inline constexpr char kListeningText[] = "Listening: say the word when you are ready.";
inline constexpr char kHeardOnceText[] = "Heard. Say it once more.";
inline constexpr char kHeardWordText[] = "Heard. Now the next word.";
inline constexpr char kTakesApartText[] = "The two did not sound alike: say \"%s\" twice again.";
inline constexpr char kAllTaughtText[] = "Every word is taught. Save keeps your voice.";
inline constexpr char kDoneText[] = "Done";
inline constexpr char kTaughtText[] = "Words taught: %zu of %zu";
inline constexpr char kTaughtKeptText[] = "Words taught: %zu of %zu (%zu kept from before)";
inline constexpr char kForgetQuestion[] =
    "Forget your voice? Every word taught before is dropped, and voice commands hear every voice alike.";
inline constexpr char kForgottenText[] = "Your voice is forgotten.";
inline constexpr char kNotForgottenText[] = "Your voice could not be forgotten: %s";
inline constexpr char kUnreadableText[] = "Your voice could not be read (%s): what you teach now replaces it.";
// What the lesson says when it cannot listen: the reason voice commands would give, after this.
inline constexpr char kCannotListenText[] = "The lesson cannot listen: %s";
inline constexpr char kNotSavedText[] = "Your voice could not be saved: %s";

class TeachVoiceWindow : public companion::CompanionWindow {
public:
    // Opens over the main window (or the window modal at the time) and starts listening.
    explicit TeachVoiceWindow(companion::MainWindowHost& host);
    ~TeachVoiceWindow() override;

    // --- controls ---
    Gtk::Label promptLabel_, stepLabel_, heardLabel_, taughtLabel_;
    Gtk::ProgressBar progressBar_;
    Gtk::Button againButton_, skipButton_, saveButton_, cancelButton_;
    Gtk::Button forgetButton_;

    // --- handlers ---
    // An utterance heard: the current word's next take.
    void OnHeard(const std::vector<float>& features);
    void SayAgain();
    void SkipWord();
    // Keeps what was taught and closes; a file that cannot be written leaves the window open
    // with the reason shown.
    void Save();
    void Cancel() { Close(); }
    // Asks, then drops what earlier lessons kept (the file goes); this lesson goes on.
    void ForgetVoice();
    // The question ForgetVoice asks while it is up, else null.
    Gtk::MessageDialog* ForgetQuestion() { return question_.get(); }

    const voice::VoiceLesson& Lesson() const { return lesson_; }
    // The words the settings folder's file holds now (as read when the window opened, and
    // after a save).
    std::vector<std::string> WordsKept() const { return kept_.Words(); }

private:
    void BuildControls();
    void ConnectHandlers();
    void StartListening();
    // The lesson cannot hear (no microphone, no model): `why` is shown.
    void Deaf(const std::string& why);
    void ShowLesson(const std::string& heard);
    void OnClose() override;
    std::string VoicePath() const;

    voice::VoiceLesson lesson_;
    voice::VoiceTemplates kept_;  // what MyVoice.bin holds
    std::unique_ptr<voice::CommandRecognizer> recognizer_;
    std::unique_ptr<Gtk::MessageDialog> question_;
    void Forget();
    void DropQuestion();
    bool held_ = false;
    bool listening_ = true;
};

}  // namespace orvalis::teach_voice
