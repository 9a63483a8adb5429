/*
 * Keeps one decoded picture and, at each draw, scales it to the control's current size, so a
 * resize needs no reload.
 */
#include "desktop/stretched_picture.h"

#include <gdkmm/general.h>

namespace orvalis::desktop {

void StretchedPicture::SetFile(const std::string& path) {
    picture_.reset();
    if (!path.empty()) {
        try {
            picture_ = Gdk::Pixbuf::create_from_file(path);
        } catch (const Glib::Error&) {
        }
    }
    queue_draw();
}

bool StretchedPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!picture_) return false;
    int w = get_allocated_width(), h = get_allocated_height();
    if (w <= 0 || h <= 0) return false;
    // Width and height scale separately, so proportions may change: a 400x200 picture in an
    // 800x600 control is scaled by 2 and 3.
    cr->scale(static_cast<double>(w) / picture_->get_width(), static_cast<double>(h) / picture_->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    return true;
}

}  // namespace orvalis::desktop
