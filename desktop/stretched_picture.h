#pragma once
// A picture drawn stretched to the control's size (the window's background).
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <string>

namespace orvalis::desktop {

class StretchedPicture : public Gtk::DrawingArea {
public:
    // Loads the picture; a missing or unreadable file leaves the control empty.
    void SetFile(const std::string& path);
    bool HasPicture() const { return static_cast<bool>(picture_); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Glib::RefPtr<Gdk::Pixbuf> picture_;
};

}  // namespace orvalis::desktop
