#include "desktop/status_bar.h"

#include <glib.h>

#include <algorithm>
#include <stdexcept>

#include "desktop/twips.h"

namespace orvalis::desktop {

StatusBar::StatusBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("StatusBar");
    get_style_context()->add_class("status-bar");
    for (int i = 0; i < 2; ++i) {
        Panel& p = panels_[i];
        p.frame.get_style_context()->add_class("status-panel");
        // The status text begins at the panel's left end; the clock stands at its panel's right
        // end, clear of what the window lays over the clock panel's left end.
        p.label.set_xalign(i == 0 ? 0.0f : 1.0f);
        p.label.set_ellipsize(Pango::ELLIPSIZE_END);
        p.label.set_single_line_mode(true);
        // A text longer than its panel is shortened, never widens the panel: the panel's
        // width is the one it is given (SetPanelWidth).
        p.label.set_width_chars(1);
        p.label.set_max_width_chars(1);
        p.picture.set_name("PanelPicture");
        p.picture.set_no_show_all(true);
        p.row.pack_start(p.picture, Gtk::PACK_SHRINK);
        p.row.pack_start(p.label, Gtk::PACK_EXPAND_WIDGET);
        p.frame.add(p.row);
        pack_start(p.frame, i == 1 ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
        Show(p, "");
    }
    panels_[1].style = kPanelTime;
    panels_[1].frame.yields = true;
    RefreshClock();
    ArmClock();
}

StatusBar::~StatusBar() {
    if (clockSource_) g_source_remove(clockSource_);
}

StatusBar::Panel& StatusBar::At(int panel) {
    if (panel < 1 || panel > 2) throw std::out_of_range("Invalid panel");
    return panels_[panel - 1];
}
const StatusBar::Panel& StatusBar::At(int panel) const {
    if (panel < 1 || panel > 2) throw std::out_of_range("Invalid panel");
    return panels_[panel - 1];
}

void StatusBar::Show(Panel& p, const std::string& text) {
    p.text = text;
    Display(p);
}

void StatusBar::Display(Panel& p) {
    const std::string& shown = p.hint.empty() ? p.text : p.hint;
    p.label.set_text(shown);
    // A screen reader speaks a panel by what it shows; an empty panel still has a name.
    p.label.get_accessible()->set_name(shown.empty() ? " " : shown);
    p.frame.get_accessible()->set_name(shown.empty() ? " " : shown);
    // A text cut short at the panel's end (a download's reason, a long address) can still be
    // read whole under the pointer.
    int textWidth = 0, textHeight = 0;
    p.label.create_pango_layout(shown)->get_pixel_size(textWidth, textHeight);
    const int room = p.label.get_allocated_width() > 1 ? p.label.get_allocated_width() : TwipsToPixels(p.widthTwips);
    p.label.set_tooltip_text(p.style == kPanelText && textWidth > room ? shown : "");
}

void StatusBar::SetPanelHint(int panel, const std::string& hint) {
    Panel& p = At(panel);
    if (p.hint == hint) return;
    p.hint = hint;
    if (p.style == kPanelText) Display(p);
}

std::string StatusBar::ShownText(int panel) const {
    const Panel& p = At(panel);
    if (p.style != kPanelText) return p.label.get_text();
    return p.hint.empty() ? p.text : p.hint;
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
    Panel& p = At(panel);
    if (p.style != kPanelText) {
        p.text = text;  // kept, shown again should the panel become a text panel
        return;
    }
    Show(p, text);
}

std::string StatusBar::PanelText(int panel) const { return At(panel).text; }

void StatusBar::SetPanelStyle(int panel, PanelStyle style) {
    At(panel).style = style;
    if (style == kPanelText)
        Show(At(panel), At(panel).text);
    else
        RefreshClock();
}

PanelStyle StatusBar::Style(int panel) const { return At(panel).style; }

int StatusBar::InsideHeight(Panel& p) {
    int height = get_allocated_height();
    if (height <= 1) return 0;  // not laid out yet
    auto style = p.frame.get_style_context();
    Gtk::StateFlags state = style->get_state();
    Gtk::Border margin = style->get_margin(state), border = style->get_border(state), padding = style->get_padding(state);
    return height - margin.get_top() - margin.get_bottom() - border.get_top() - border.get_bottom() - padding.get_top() -
           padding.get_bottom();
}

void StatusBar::SetPanelPicture(int panel, const std::string& file, const std::string& description) {
    Panel& p = At(panel);
    p.pictureFile = file;
    p.picture.clear();
    if (file.empty()) {
        p.picture.hide();
        return;
    }
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        pixbuf = Gdk::Pixbuf::create_from_file(file);
    } catch (const Glib::Error&) {
        // Not a readable picture: nothing is shown.
    }
    if (pixbuf) {
        // A picture taller than the panel's inside is drawn smaller, whole, rather than cut (or
        // than pushing the bar beyond its height).
        int room = InsideHeight(p);
        if (room > 1 && pixbuf->get_height() > room)
            pixbuf = pixbuf->scale_simple(std::max(1, pixbuf->get_width() * room / pixbuf->get_height()), room,
                                          Gdk::INTERP_HYPER);
        p.picture.set(pixbuf);
    }
    p.picture.get_accessible()->set_name(description.empty() ? " " : description);
    p.picture.show();
}

const std::string& StatusBar::PanelPicture(int panel) const { return At(panel).pictureFile; }

void StatusBar::SetPanelWidth(int panel, int twips) {
    Panel& p = At(panel);
    p.widthTwips = twips < 0 ? 0 : twips;
    p.frame.width = TwipsToPixels(p.widthTwips);
    p.frame.queue_resize();
}

int StatusBar::PanelWidth(int panel) const { return At(panel).widthTwips; }

int StatusBar::PanelLeft(int panel) const {
    int left = 0;
    for (int i = 1; i < panel; ++i) left += At(i).widthTwips;
    return left;
}

void StatusBar::RefreshClock() {
    GDateTime* now = g_date_time_new_now_local();
    for (auto& p : panels_) {
        if (p.style == kPanelText) continue;
        // The user's locale decides how a time and a date are written.
        gchar* text = g_date_time_format(now, p.style == kPanelTime ? "%X" : "%x");
        Show(p, text ? text : "");
        g_free(text);
    }
    g_date_time_unref(now);
}

void StatusBar::ArmClock() {
    // Wake just after the next full second, so the shown time turns with the real one.
    gint64 micro = g_get_real_time() % G_USEC_PER_SEC;
    guint delay = static_cast<guint>((G_USEC_PER_SEC - micro) / 1000) + 5;
    clockSource_ = g_timeout_add(
        delay,
        [](gpointer self) -> gboolean {
            auto* bar = static_cast<StatusBar*>(self);
            bar->clockSource_ = 0;
            bar->RefreshClock();
            bar->ArmClock();
            return G_SOURCE_REMOVE;
        },
        this);
}

}  // namespace orvalis::desktop
