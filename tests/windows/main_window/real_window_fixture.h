#pragma once
// The real main window with the real WebKitGTK control over a temporary program folder, driven
// against pages served on 127.0.0.1.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>

#include "web/webkit_browser.h"
#include "windows/main_window/main_window.h"
#include "support/loopback_http_server.h"
#include "support/main_loop_wait.h"
#include "support/one_pixel_gif.h"
#include "support/page_script.h"
#include "support/temp_folder.h"

namespace orvalis::testing {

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
        auto browser = std::make_unique<web::WebKitBrowser>(folder_.Path());
        browser_ = browser.get();
        main_window::StartupContext context{folder_.Path(), ""};
        context.reminderMinuteMs = reminderMinuteMs_;
        window_ = std::make_unique<main_window::MainWindow>(context, std::move(browser));
        window_->show();
        ASSERT_TRUE(RunUntil([&] { return Idle() && window_->AddressText() == "file://" + folder_.File("start.html"); }));
    }
    void TearDown() override {
        window_.reset();
        DrainMainLoop();
    }
    bool Idle() {
        return window_->statusBar_.PanelText(1) == "Ready" && !window_->progressBar_.get_visible() &&
               window_->activityPicture_.ShownFile() == folder_.File("Static.gif");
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
    web::WebKitBrowser* browser_ = nullptr;
    std::unique_ptr<main_window::MainWindow> window_;
};

}  // namespace orvalis::testing
