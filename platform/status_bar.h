#pragma once
// The status bar: panel 1 a text panel, panel 2 a clock that shows the time (style 5) or the
// date (style 6) and keeps itself current. Widths are in twips, as the window's layout
// computes them; the widgets get the nearest pixel sizes.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <string>

namespace orvalis::platform {

enum PanelStyle : int { kPanelText = 0, kPanelTime = 5, kPanelDate = 6 };

class StatusBar : public Gtk::Box {
public:
    StatusBar();
    ~StatusBar() override;

    // Panels are numbered from 1.
    void SetPanelText(int panel, const std::string& text);
    std::string PanelText(int panel) const;
    void SetPanelStyle(int panel, PanelStyle style);
    PanelStyle Style(int panel) const;
    void SetPanelWidth(int panel, int twips);
    int PanelWidth(int panel) const;
    int PanelLeft(int panel) const;

private:
    struct Panel {
        Gtk::EventBox frame;
        Gtk::Label label;
        std::string text;
        PanelStyle style = kPanelText;
        int widthTwips = 0;
    };
    Panel& At(int panel);
    const Panel& At(int panel) const;
    void Show(Panel& p, const std::string& text);
    void RefreshClock();
    void ArmClock();

    Panel panels_[2];
    guint clockSource_ = 0;
};

}  // namespace orvalis::platform
