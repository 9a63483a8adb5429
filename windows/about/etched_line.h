#pragma once
// The etched separator of the About window: a grey line with a white line two pixels wide just
// below it, each from its own start to its own end (in pixels of the area).
#include <gtkmm/drawingarea.h>

namespace orvalis::about {

class EtchedLine : public Gtk::DrawingArea {
public:
    struct Line {
        double x1, y, x2;
        double width;
        double r, g, b;
    };
    EtchedLine(Line grey, Line white) : grey_(grey), white_(white) {}

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Line grey_, white_;
};

}  // namespace orvalis::about
