#pragma once
// A timer of a window: an interval in milliseconds, switched on and off; ticks on the main loop.
#include <glibmm/main.h>
#include <sigc++/signal.h>

namespace orvalis::desktop {

class GuiTimer {
public:
    explicit GuiTimer(unsigned intervalMs) : interval_(intervalMs) {}
    ~GuiTimer() { connection_.disconnect(); }
    GuiTimer(const GuiTimer&) = delete;
    GuiTimer& operator=(const GuiTimer&) = delete;

    void SetEnabled(bool on) {
        if (on == Enabled()) return;
        if (on)
            connection_ = Glib::signal_timeout().connect([this] { tick_.emit(); return true; }, interval_);
        else
            connection_.disconnect();
    }
    bool Enabled() const { return connection_.connected(); }
    unsigned Interval() const { return interval_; }
    sigc::signal<void>& SignalTick() { return tick_; }

private:
    unsigned interval_;
    sigc::connection connection_;
    sigc::signal<void> tick_;
};

}  // namespace orvalis::desktop
