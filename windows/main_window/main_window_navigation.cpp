// Navigation and the address box: Open, Back, Forward, Home, Refresh, Stop, My Page, and the
// completion of typed addresses from the history.
#include <gdk/gdkkeysyms.h>

#include "windows/main_window/main_window.h"
#include "windows/main_window/progress_text.h"

namespace orvalis::main_window {

void MainWindow::AddToHistory(const std::string& address) {
    // A full list keeps what it holds: the new address is not remembered.
    if (!history_.Append(address)) return;
    addressBox_.AppendItem(address);
    // Saved now, not only at close: a crash, a kill or a logout keeps it, and another
    // instance's save keeps it too.
    try {
        SaveHistory();
    } catch (const FileError&) {
        // The list keeps it; the save at close tries again and says why it failed.
    }
}

void MainWindow::Open() {
    // A failing browser call ends the operation; nothing is shown.
    try {
        browser_->SetFocus();
        statusBar_.SetPanelText(1, kOpeningPrefix + AddressText());
        browser_->Navigate2(AddressText());
        // The navigation's events may have changed the text meanwhile.
        std::string address = AddressText();
        if (address.empty() || history_.Contains(address)) return;
        AddToHistory(address);
    } catch (const web::BrowserError&) {
    }
}

void MainWindow::SetNavigationButton(Gtk::Button& button, bool enabled) {
    button.set_sensitive(enabled);
    auto style = button.get_style_context();
    style->remove_class(enabled ? "button-face" : "cyan");
    style->add_class(enabled ? "cyan" : "button-face");
}

void MainWindow::Back() {
    // Only "no page that way" greys the button out; any other failure is swallowed.
    bool noPageThatWay = false;
    try {
        browser_->GoBack();
        browser_->SetFocus();
    } catch (const web::BrowserError& e) {
        noPageThatWay = e.Number() == web::kEFail;
    }
    if (!forwardButton_.get_sensitive()) SetNavigationButton(forwardButton_, true);
    if (noPageThatWay) SetNavigationButton(backButton_, false);
}

void MainWindow::Forward() {
    // Only "no page that way" greys the button out; any other failure is swallowed.
    bool noPageThatWay = false;
    try {
        browser_->GoForward();
        ShowAddress(browser_->LocationURL());
        browser_->SetFocus();
    } catch (const web::BrowserError& e) {
        noPageThatWay = e.Number() == web::kEFail;
    }
    if (!backButton_.get_sensitive()) SetNavigationButton(backButton_, true);
    if (noPageThatWay) SetNavigationButton(forwardButton_, false);
}

void MainWindow::Home() {
    try {
        browser_->GoHome();
        browser_->SetFocus();
    } catch (const web::BrowserError&) {
    }
}

void MainWindow::RefreshPage() {
    try {
        browser_->Refresh();
        browser_->SetFocus();
    } catch (const web::BrowserError&) {
    }
}

void MainWindow::StopLoading() {
    try {
        browser_->Stop();
        browser_->SetFocus();
    } catch (const web::BrowserError&) {
    }
}

void MainWindow::MyPage() {
    try {
        // The page the user set is the page that opens: the address is not completed.
        ShowAddress(ReadMyPage(SettingsFolder()));
        browser_->Navigate2(AddressText());
    } catch (const FileError&) {
    } catch (const web::BrowserError&) {
    }
}

void MainWindow::SavePage() {
    try {
        browser_->ExecWB(web::kOleCmdSaveAs, web::kOleCmdPromptUser);
    } catch (const web::BrowserError&) {
    }
}

bool MainWindow::OnAddressKeyPress(GdkEventKey* event) {
    suppressCompletion_ = event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_KP_Delete ||
                         event->keyval == GDK_KEY_BackSpace;
    // The edit field handles a typed character over a selection as two changes (the selection
    // goes, then the character comes) and only then moves the caret. A key is one change of
    // the text: the field does its work first, and completion then sees the finished text and
    // the caret where the key left it.
    typingDepth_++;
    changedWhileTyping_ = false;
    auto* entryClass = GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_ENTRY));
    bool handled = entryClass->key_press_event(GTK_WIDGET(AddressEntry().gobj()), event);
    typingDepth_--;
    if (changedWhileTyping_) {
        changedWhileTyping_ = false;
        OnAddressChanged();
    }
    return handled;
}

void MainWindow::OnAddressChanged() {
    if (typingDepth_ > 0) {
        changedWhileTyping_ = true;
        return;
    }
    // The completion's own change of the text comes back here; it has been completed already.
    if (completing_ || suppressCompletion_) return;
    Gtk::Entry& edit = AddressEntry();
    long found = history_.FindPrefix(edit.get_text().raw());
    if (found < 0) return;
    int caret = edit.get_position();
    completing_ = true;
    edit.set_text(history_.At(static_cast<std::size_t>(found)));
    edit.select_region(caret, -1);
    completing_ = false;
}

}  // namespace orvalis::main_window
