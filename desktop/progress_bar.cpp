#include "desktop/progress_bar.h"

#include <algorithm>

namespace orvalis::desktop {

ProgressBar::ProgressBar() {
    get_style_context()->add_class("progress-bar");
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
}

void ProgressBar::set_fraction(double fraction) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    queue_draw();
}

bool ProgressBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    double w = get_allocated_width(), h = get_allocated_height();
    // A sunken trough with the selection colour filling the part done.
    cr->set_source_rgb(0.87, 0.87, 0.87);
    cr->rectangle(0, 0, w, h);
    cr->fill();
    cr->set_source_rgb(0.55, 0.55, 0.55);
    cr->set_line_width(1.0);
    cr->rectangle(0.5, 0.5, w - 1, h - 1);
    cr->stroke();
    Gdk::RGBA done("#3584e4");
    get_style_context()->lookup_color("theme_selected_bg_color", done);
    cr->set_source_rgba(done.get_red(), done.get_green(), done.get_blue(), 1.0);
    cr->rectangle(2, 2, std::max(0.0, (w - 4) * fraction_), std::max(0.0, h - 4));
    cr->fill();
    return true;
}

}  // namespace orvalis::desktop
