#pragma once
// The real main window with the real WebKitGTK control over a temporary program folder, driven
// against pages served on 127.0.0.1.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/webkit_browser.h"
#include "shell/internet_e.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/one_pixel_gif.h"
#include "support/temp_folder.h"

namespace orvalis::testing {

// Runs a script in the page and gives back its result as text (empty when no answer came).
inline std::string Evaluate(WebKitWebView* view, const std::string& script) {
    struct Answer {
        bool done = false;
        std::string text;
    };
    auto* answer = new Answer;  // kept should the answer come after the wait has given up
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* a = static_cast<Answer*>(data);
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value) {
                gchar* text = jsc_value_to_string(value);
                a->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            }
            a->done = true;
        },
        answer);
    if (!RunUntil([&] { return answer->done; }, 5000)) return "";
    std::string text = answer->text;
    delete answer;
    return text;
}

class RealWindowTest : public ::testing::Test {
protected:
    // The pictures and the start page of the program folder.
    void WriteStartFiles() {
        folder_.Write("Sun.gif", kGif);
        folder_.Write("Static.gif", kGif);
        folder_.Write("start.html", "<html><body>start</body></html>");
    }
    // Shows the window over the folder and waits until its start page has loaded.
    void ShowWindow() {
        auto browser = std::make_unique<platform::WebKitBrowser>(folder_.Path());
        browser_ = browser.get();
        shell::StartupContext context{folder_.Path(), ""};
        context.reminderMinuteMs = reminderMinuteMs_;
        window_ = std::make_unique<shell::InternetE>(context, std::move(browser));
        window_->show();
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == "file://" + folder_.File("start.html"); }));
    }
    void TearDown() override {
        window_.reset();
        DrainMainLoop();
    }
    bool Idle() {
        return window_->StatusBar.PanelText(1) == "Ready" && !window_->ProgressBar.get_visible() &&
               window_->Preview.ShownFile() == folder_.File("Static.gif");
    }
    bool Shows(const std::string& address) { return Idle() && window_->AddressText() == address; }
    void OpenAndWait(const std::string& address) {
        window_->SetAddressText(address);
        window_->Open();
        ASSERT_TRUE(RunUntil([&] { return Shows(address); })) << address << " shows " << window_->AddressText();
    }
    // How often the server was asked for `target`.
    long Count(const std::string& target) {
        auto r = server_.Requests();
        return std::count(r.begin(), r.end(), target);
    }

    TempFolder folder_;
    LoopbackHttpServer server_;
    unsigned reminderMinuteMs_ = reminder::Countdown::kOneMinuteMs;  // one minute of the reminder
    platform::WebKitBrowser* browser_ = nullptr;
    std::unique_ptr<shell::InternetE> window_;
};

}  // namespace orvalis::testing
