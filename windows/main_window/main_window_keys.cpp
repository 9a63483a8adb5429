// The keys users of other browsers know, find in page and zoom. Each key runs the same
// operation as its button where one exists, so focus, status texts and history rules hold.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "windows/main_window/main_window.h"
#include "windows/main_window/key_table.h"

namespace orvalis::main_window {

namespace {

// Zoom steps as other browsers take them.
constexpr std::array kZoomSteps{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
constexpr int kZoomTextMs = 1500;

}  // namespace

bool MainWindow::OnKeyPress(GdkEventKey* event) {
    auto operation = LookUpKey(event->keyval, GdkModifierType(event->state));
    if (!operation) return false;
    // Escape is the one key that may be left to the control with the focus.
    if (*operation == KeyOperation::Escape) return EscapeKey();
    RunKeyOperation(*operation);
    return true;
}

void MainWindow::RunKeyOperation(KeyOperation operation) {
    using Run = void (*)(MainWindow&);
    static const std::pair<KeyOperation, Run> kRuns[] = {
        {KeyOperation::SelectAddress, [](MainWindow& w) { w.SelectAddress(); }},
        {KeyOperation::Back, [](MainWindow& w) { w.Back(); }},
        {KeyOperation::Forward, [](MainWindow& w) { w.Forward(); }},
        {KeyOperation::Refresh, [](MainWindow& w) { w.RefreshPage(); }},
        {KeyOperation::Home, [](MainWindow& w) { w.Home(); }},
        {KeyOperation::SavePage, [](MainWindow& w) { w.SavePage(); }},
        {KeyOperation::Close, [](MainWindow& w) { w.close(); }},
        {KeyOperation::Find, [](MainWindow& w) { w.OpenFindBar(); }},
        {KeyOperation::FindNext, [](MainWindow& w) { w.FindAgain(false); }},
        {KeyOperation::FindPrevious, [](MainWindow& w) { w.FindAgain(true); }},
        {KeyOperation::ZoomIn, [](MainWindow& w) { w.StepZoom(+1); }},
        {KeyOperation::ZoomOut, [](MainWindow& w) { w.StepZoom(-1); }},
        {KeyOperation::ZoomReset, [](MainWindow& w) { w.StepZoom(0); }},
        {KeyOperation::Print, [](MainWindow& w) { w.browser_->Print(); }},
    };
    for (const auto& [key, run] : kRuns)
        if (key == operation) run(*this);
}

void MainWindow::FindAgain(bool backwards) {
    if (findBar_.get_visible() && !findBar_.Text().get_text().empty())
        browser_->Find(findBar_.Text().get_text(), backwards);
    else
        OpenFindBar();
}

void MainWindow::SelectAddress() {
    AddressEntry().grab_focus();
    AddressEntry().select_region(0, -1);
}

bool MainWindow::EscapeKey() {
    if (findBar_.get_visible()) {
        CloseFindBar();
        return true;
    }
    if (AddressEntry().has_focus()) {
        // What was typed goes; the box shows the page's address again.
        ShowAddress(browser_->LocationURL());
        AddressEntry().select_region(0, -1);
        return true;
    }
    if (progressBar_.get_visible()) {  // a page is loading
        StopLoading();
        return true;
    }
    return false;  // the page has the key
}

void MainWindow::OpenFindBar() {
    findBar_.show();
    findBar_.Text().grab_focus();
    findBar_.Text().select_region(0, -1);
    if (!findBar_.Text().get_text().empty()) browser_->Find(findBar_.Text().get_text(), false);
}

void MainWindow::CloseFindBar() {
    findBar_.hide();
    browser_->FindFinish();
    browser_->SetFocus();
}

void MainWindow::StepZoom(int direction) {
    double now = browser_->Zoom();
    double next = 1.0;
    if (direction > 0) {
        auto it = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), now + 1e-6);
        next = it == kZoomSteps.end() ? kZoomSteps.back() : *it;
    } else if (direction < 0) {
        auto it = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), now - 1e-6);
        next = it == kZoomSteps.begin() ? kZoomSteps.front() : *(it - 1);
    }
    browser_->SetZoom(next);
    // Shown for a moment in the status panel, then the panel's text comes back.
    std::string text = "Zoom: " + std::to_string(static_cast<int>(std::lround(next * 100))) + "%";
    if (!zoomText_.connected()) textBeforeZoom_ = statusBar_.PanelText(1);
    zoomText_.disconnect();
    statusBar_.SetPanelText(1, text);
    zoomText_ = Glib::signal_timeout().connect(
        [this, text] {
            if (statusBar_.PanelText(1) == text) statusBar_.SetPanelText(1, textBeforeZoom_);
            return false;
        },
        kZoomTextMs);
}

bool MainWindow::OnBrowserScroll(GdkEventScroll* event) {
    if ((event->state & GDK_CONTROL_MASK) == 0) return false;
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP)
        dy = -1;
    else if (event->direction == GDK_SCROLL_DOWN)
        dy = 1;
    else if (event->direction == GDK_SCROLL_SMOOTH)
        dy = event->delta_y;
    if (dy < 0) StepZoom(+1);
    if (dy > 0) StepZoom(-1);
    return true;
}

}  // namespace orvalis::main_window
