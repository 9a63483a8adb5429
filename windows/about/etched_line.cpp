#include "windows/about/etched_line.h"

namespace orvalis::about {

bool EtchedLine::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    for (const Line& l : {grey_, white_}) {
        cr->set_source_rgb(l.r, l.g, l.b);
        // Whole-pixel rectangles: crisp lines whatever their width.
        cr->rectangle(l.x1, l.y, l.x2 - l.x1, l.width);
        cr->fill();
    }
    return true;
}

}  // namespace orvalis::about
