#include "downloader/progress_picture.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvalis::downloader {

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
    const int width = std::max(1, get_allocated_width());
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
    if (covered_ <= 0) return true;
    const double w = get_allocated_width(), h = get_allocated_height();
    Gdk::RGBA highlight("#3584e4");
    get_style_context()->lookup_color("theme_selected_bg_color", highlight);
    cr->set_source_rgba(highlight.get_red(), highlight.get_green(), highlight.get_blue(), 1.0);
    cr->rectangle(0, 0, std::ceil(w * covered_), h);
    cr->fill();
    return true;
}

}  // namespace orvalis::downloader
