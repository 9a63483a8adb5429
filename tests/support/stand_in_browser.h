#pragma once
// A stand-in for the web browser control: records every call, and lets a test raise the
// control's events at the moment it chooses, including from inside a call (as the real
// control may do).
#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "web/browser_control.h"

namespace orvalis::testing {

class StandInBrowser : public web::BrowserControl {
public:
    StandInBrowser() {
        area_.set_can_focus(true);
        area_.set_name("StandInBrowser");
    }

    std::vector<std::string> calls;
    std::string location;
    // Errors the next GoBack / GoForward raise (nullopt: they succeed).
    std::optional<std::uint32_t> backError, forwardError;
    std::optional<std::uint32_t> navigateError;
    // The error the next ExecWB raises (nullopt: it succeeds).
    std::optional<std::uint32_t> execWBError;
    // Runs inside Navigate2 with the address, before it returns.
    std::function<void(const std::string&)> duringNavigate;
    web::BrowserEvents* events = nullptr;

    void SetEvents(web::BrowserEvents* e) override { events = e; }
    void Navigate2(const std::string& address) override {
        calls.push_back("Navigate2 " + address);
        if (navigateError) throw web::BrowserError(*navigateError, "failed");
        if (duringNavigate) duringNavigate(address);
    }
    void GoBack() override {
        calls.push_back("GoBack");
        if (backError) throw web::BrowserError(*backError, "failed");
    }
    void GoForward() override {
        calls.push_back("GoForward");
        if (forwardError) throw web::BrowserError(*forwardError, "failed");
    }
    void GoHome() override { calls.push_back("GoHome"); }
    void Refresh() override { calls.push_back("Refresh"); }
    void Stop() override { calls.push_back("Stop"); }
    void ExecWB(int command, int option) override {
        calls.push_back("ExecWB " + std::to_string(command) + " " + std::to_string(option));
        if (execWBError) throw web::BrowserError(*execWBError, "failed");
    }
    std::string LocationURL() const override { return location; }
    void SetFocus() override {
        calls.push_back("SetFocus");
        area_.grab_focus();
    }
    Gtk::Widget& Widget() override { return area_; }
    void ClearWebsiteData(unsigned kinds, std::function<void(bool)> done) override {
        calls.push_back("ClearWebsiteData " + std::to_string(kinds));
        if (done) done(clearWebsiteDataSucceeds);
    }
    bool clearWebsiteDataSucceeds = true;

private:
    Gtk::DrawingArea area_;
};

}  // namespace orvalis::testing
