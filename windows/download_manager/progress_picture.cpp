/*
 * Paints a progress bar from one number, covered_, the widest share of the width filled since the
 * last clear. FillBox raises it and queues a redraw; GTK later calls on_draw, which paints the
 * whole widget from it. FillBox ignores a share that is not larger, so a new run must start with
 * Clear or the bar stays where the old one ended.
 */
#include "windows/download_manager/progress_picture.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvalis::download_manager {

ProgressPicture::ProgressPicture() {
    get_style_context()->add_class("progress-picture");
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
}

void ProgressPicture::FillBox(int64_t units, int64_t scaleWidth) {
    if (scaleWidth <= 0 || units <= 0) return;
    const double part = std::min(1.0, static_cast<double>(units) / static_cast<double>(scaleWidth));
    if (part <= covered_) return;
    // Redraw only when the box reaches a new pixel: a download reports far more often than
    // the bar can change.
    const int width = std::max(1, get_allocated_width() - 4);
    // The width without the borders and the rounding up match the fill in on_draw. With 200 pixels
    // inside, going from 0.252 to 0.254 stays at 51 and draws nothing, while 0.256 reaches 52.
    const bool newPixel = std::ceil(part * width) != std::ceil(covered_ * width);
    covered_ = part;
    if (newPixel) {
        queue_draw();
        get_accessible()->set_description(std::to_string(static_cast<int>(covered_ * 100)) + "%");
    }
}

void ProgressPicture::Clear() {
    covered_ = 0.0;
    queue_draw();
    get_accessible()->set_description("0%");
}

bool ProgressPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // A picture box: the face colour inside a sunken 3D border two pixels wide; the scale
    // covers the inside.
    constexpr double kBorder = 2;
    const double w = get_allocated_width(), h = get_allocated_height();
    auto style = get_style_context();
    // This colour stays in use when the theme does not define the name looked up.
    Gdk::RGBA face("#f0f0f0");
    style->lookup_color("theme_bg_color", face);
    cr->set_source_rgba(face.get_red(), face.get_green(), face.get_blue(), 1.0);
    cr->paint();
    if (covered_ > 0) {
        Gdk::RGBA highlight("#3584e4");
        style->lookup_color("theme_selected_bg_color", highlight);
        cr->set_source_rgba(highlight.get_red(), highlight.get_green(), highlight.get_blue(), 1.0);
        cr->rectangle(kBorder, kBorder, std::ceil((w - 2 * kBorder) * covered_), h - 2 * kBorder);
        cr->fill();
    }
    cr->set_line_width(1.0);
    const double shades[2][2] = {{0.50, 1.00}, {0.25, 0.88}};  // outer, inner: top-left, bottom-right
    for (int ring = 0; ring < 2; ++ring) {
        // The half pixel centres a one-pixel line on a pixel row or column, which keeps it sharp.
        const double o = ring + 0.5;
        cr->set_source_rgb(shades[ring][0], shades[ring][0], shades[ring][0]);
        cr->move_to(o, h - o);
        cr->line_to(o, o);
        cr->line_to(w - o, o);
        cr->stroke();
        cr->set_source_rgb(shades[ring][1], shades[ring][1], shades[ring][1]);
        cr->move_to(w - o, o);
        cr->line_to(w - o, h - o);
        cr->line_to(o, h - o);
        cr->stroke();
    }
    return true;
}

}  // namespace orvalis::download_manager
