#pragma once
// The status bar: panel 1 a text panel, panel 2 a clock that shows the time (style 5) or the
// date (style 6) and keeps itself current. A panel can show a picture beside its text. Widths are in twips, as the window's layout
// computes them; the widgets get the nearest pixel sizes.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <string>

namespace orvalis::desktop {

enum PanelStyle : int { kPanelText = 0, kPanelTime = 5, kPanelDate = 6 };

class StatusBar : public Gtk::Box {
public:
    StatusBar();
    ~StatusBar() override;

    // Panels are numbered from 1.
    void SetPanelText(int panel, const std::string& text);
    std::string PanelText(int panel) const;
    // A passing text shown in the panel's place while not empty (a hovered link's address);
    // the panel's own text, which SetPanelText goes on changing, comes back when it is "".
    void SetPanelHint(int panel, const std::string& hint);
    // What the panel shows: its hint, or its own text.
    std::string ShownText(int panel) const;
    void SetPanelStyle(int panel, PanelStyle style);
    PanelStyle Style(int panel) const;
    // A picture file shown at the left of the panel's text, spoken by a screen reader as
    // `description`; "" removes the picture. A file that holds no readable picture shows nothing.
    void SetPanelPicture(int panel, const std::string& file, const std::string& description = "");
    const std::string& PanelPicture(int panel) const;
    // The picture as drawn (empty when none is shown).
    Gtk::Image& PictureOf(int panel) { return At(panel).picture; }
    void SetPanelWidth(int panel, int twips);
    int PanelWidth(int panel) const;
    int PanelLeft(int panel) const;
    // The label that shows a panel's text.
    Gtk::Label& PanelLabel(int panel) { return At(panel).label; }

private:
    // A panel's frame asks for the panel's width. Panel 1 keeps its width; the clock panel
    // gives way when the bar is narrower than both panels (it may be set wider than the
    // window), so its right end, where the clock stands, stays at the bar's right end.
    class Frame : public Gtk::EventBox {
    public:
        int width = 0;
        bool yields = false;

    protected:
        void get_preferred_width_vfunc(int& minimum, int& natural) const override {
            natural = std::max(width, 1);
            minimum = yields ? 1 : natural;
        }
    };
    struct Panel {
        Frame frame;
        Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 2};
        Gtk::Image picture;
        std::string pictureFile;
        Gtk::Label label;
        std::string text;
        std::string hint;
        PanelStyle style = kPanelText;
        int widthTwips = 0;
    };
    Panel& At(int panel);
    const Panel& At(int panel) const;
    void Show(Panel& p, const std::string& text);
    void Display(Panel& p);
    int InsideHeight(Panel& p);
    void RefreshClock();
    void ArmClock();

    Panel panels_[2];
    guint clockSource_ = 0;
};

}  // namespace orvalis::desktop
