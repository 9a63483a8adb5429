#pragma once
// `picProgress`: a picture box whose drawings are filled boxes from its left edge, on a scale
// that the caller gives with each drawing. Boxes lie over each other until the picture is
// cleared, and the picture keeps them when it is covered and uncovered (it redraws what was
// drawn, not what is current).
#include <gtkmm/drawingarea.h>

#include <cstdint>

namespace orvalis::download_manager {

class ProgressPicture : public Gtk::DrawingArea {
public:
    ProgressPicture();

    // A filled box from (0, 0) to (units, 1) on a scale `scaleWidth` units wide. A count
    // beyond the scale fills the whole width; a scale of 0 or less draws nothing.
    void FillBox(int64_t units, int64_t scaleWidth);
    // Wipes every drawing.
    void Clear();
    // The part of the width the drawings cover, 0 to 1.
    double Covered() const { return covered_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    // Every box starts at the left edge, so all of them together are the widest one.
    double covered_ = 0.0;
};

}  // namespace orvalis::download_manager
