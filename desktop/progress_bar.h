#pragma once
// The progress bar, drawn here: the theme's own bar insists on a width far above the window's
// design size for it.
#include <gtkmm/drawingarea.h>

namespace orvalis::desktop {

class ProgressBar : public Gtk::DrawingArea {
public:
    ProgressBar();
    // 0 to 1.
    void set_fraction(double fraction);
    double get_fraction() const { return fraction_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double fraction_ = 0.0;
};

}  // namespace orvalis::desktop
