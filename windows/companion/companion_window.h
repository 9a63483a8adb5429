#pragma once
// What every companion window shares: a dialog over the main window whose client area holds
// controls at their design places (in twips), a fixed border with neither minimise nor
// maximise box, the program's one stylesheet, its voice poller, and one closing path. A
// button, Esc, the close box and close() from code all end in that path, so the window's
// closing steps (its file written) run exactly once however it is closed.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/folder_lookup.h"
#include "desktop/design_canvas.h"
#include "desktop/focus_chain.h"
#include "desktop/gui_timer.h"
#include "desktop/twips.h"
#include "windows/companion/main_window_host.h"
#include "windows/companion/window_style.h"

namespace orvalis::companion {

// Windows whose design gives their outer size: a fixed border (3 pixels on each side) and the
// caption bar (21 pixels) take this much of it; the rest is the client area.
inline constexpr int kOuterExtraWidthTwips = 90;
inline constexpr int kOuterExtraHeightTwips = 405;

// The program's icon, in the program folder.
inline constexpr char kProgramIconFile[] = "Orvalis.png";

// What a window is: its widget name (the stylesheet's rules are written against it), its
// caption, its client area in twips, and how often its voice poller looks at the recognised text.
struct WindowShape {
    const char* name;
    const char* caption;
    int clientWidthTwips, clientHeightTwips;
    unsigned voiceIntervalMs;
};

// A place on a client area, in twips.
struct DesignPlace {
    int left, top, width, height;
};

class CompanionWindow : public Gtk::Dialog {
public:
    explicit CompanionWindow(MainWindowHost& host, const WindowShape& shape)
        : voiceTimer(shape.voiceIntervalMs),
          host_(host),
          canvas_(desktop::TwipsToPixels(shape.clientWidthTwips), desktop::TwipsToPixels(shape.clientHeightTwips)) {
        set_name(shape.name);
        set_title(shape.caption);
        set_resizable(false);
        set_modal(true);
        set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
        // The dialog's own frame of padding and its button row would shift the design places.
        Gtk::Box* content = get_content_area();
        content->set_border_width(0);
        content->set_spacing(0);
        for (Gtk::Widget* child : content->get_children()) {
            child->set_no_show_all(true);
            child->hide();
        }
        canvas_.set_name(std::string(shape.name) + "Canvas");
        canvas_.set_size_request(desktop::TwipsToPixels(shape.clientWidthTwips),
                                 desktop::TwipsToPixels(shape.clientHeightTwips));
        content->pack_start(canvas_, Gtk::PACK_EXPAND_WIDGET);
        canvas_.show();

        css_ = AddWindowStyle(*this);

        signal_response().connect([this](int) { Close(); });
        voiceTimer.SignalTick().connect([this] { OnVoiceTick(); });
    }
    ~CompanionWindow() override {
        voiceTimer.SetEnabled(false);
        Gtk::StyleContext::remove_provider_for_screen(get_screen(), css_);
    }
    CompanionWindow(const CompanionWindow&) = delete;
    CompanionWindow& operator=(const CompanionWindow&) = delete;

    // The voice command poller, off until the window's load arms it.
    desktop::GuiTimer voiceTimer;

    // Shows the window modal and returns when it has closed. It stands over the window that is
    // modal at this moment (a companion window the alarm opens over), else over the main window.
    void ShowModal() {
        Gtk::Window* parent = &host_.Window();
        if (GtkWidget* grab = gtk_grab_get_current()) {
            GtkWidget* top = gtk_widget_get_toplevel(grab);
            if (GTK_IS_WINDOW(top) && top != GTK_WIDGET(gobj())) parent = Glib::wrap(GTK_WINDOW(top));
        }
        set_transient_for(*parent);
        if (closed_) return;
        run();
    }

    // The window's closing steps, once, then it leaves the screen (a modal showing returns).
    void Close() {
        const bool shown = get_visible();
        RunClosingSteps();
        hide();
        if (shown) OnLeftScreen();
    }
    bool Closed() const { return closed_; }

protected:
    // The window's closing steps.
    virtual void OnClose() {}
    // After Close has taken the window off the screen.
    virtual void OnLeftScreen() {}
    // One tick of the voice poller.
    virtual void OnVoiceTick() {}

    // The closing steps without leaving the screen (a window destroyed before it was closed).
    void RunClosingSteps() {
        if (closed_) return;
        closed_ = true;
        voiceTimer.SetEnabled(false);
        OnClose();
    }
    // The program's icon as the window's own; a program folder without it leaves the theme's.
    void SetProgramIcon() {
        std::string icon = core::FindInFolderIgnoringCase(host_.ProgramFolder(), kProgramIconFile);
        if (icon.empty()) return;
        try {
            set_icon_from_file(icon);
        } catch (const Glib::Error&) {
        }
    }

    // Puts `widget` on the client area at a design place given in twips.
    void Place(Gtk::Widget& widget, int left, int top, int width, int height) {
        canvas_.put(widget, desktop::TwipsToPixels(left), desktop::TwipsToPixels(top));
        widget.set_size_request(std::max(0, desktop::TwipsToPixels(width)), std::max(0, desktop::TwipsToPixels(height)));
    }
    // A button of the window: caption, tooltip, and the name a screen reader speaks.
    static void SetUpButton(Gtk::Button& button, const char* name, const char* caption, const char* tooltip) {
        button.set_name(name);
        button.set_label(caption);
        button.set_tooltip_text(tooltip);
        button.get_accessible()->set_name(caption);
        button.set_focus_on_click(true);
    }
    // A control with its widget name and its design place (in twips).
    struct NamedPlace {
        Gtk::Widget* widget;
        const char* name;
        DesignPlace place;
    };
    // Names and places `controls`, in this order (the order they lie over one another).
    void PlaceNamed(std::initializer_list<NamedPlace> controls) {
        for (const NamedPlace& c : controls) {
            c.widget->set_name(c.name);
            Place(*c.widget, c.place.left, c.place.top, c.place.width, c.place.height);
        }
    }
    // A push button of the window with its design place (in twips).
    struct ButtonPlace {
        Gtk::Button* button;
        const char* name;
        const char* caption;
        const char* tooltip;
        int left, top, width, height;
    };
    // The window's push buttons, set up and placed.
    void PlaceButtons(std::initializer_list<ButtonPlace> buttons) {
        for (const ButtonPlace& b : buttons) {
            SetUpButton(*b.button, b.name, b.caption, b.tooltip);
            Place(*b.button, b.left, b.top, b.width, b.height);
        }
    }
    // A caption of the window, flush left at its design place.
    void PlaceCaption(Gtk::Label& label, const char* name, const char* text, int left, int top, int width, int height) {
        label.set_name(name);
        label.set_text(text);
        label.set_xalign(0.0f);
        Place(label, left, top, width, height);
    }
    // A text box of the window at its design place, and the name a screen reader calls it by.
    void PlaceEntry(Gtk::Entry& entry, const char* name, const char* spoken, int left, int top, int width, int height) {
        entry.set_name(name);
        entry.get_accessible()->set_name(spoken);
        Place(entry, left, top, width, height);
    }
    // The Tab order of the client area's controls.
    void SetTabOrder(std::initializer_list<Gtk::Widget*> order) { desktop::SetFocusChain(canvas_, order); }
    // The button Enter presses wherever the focus stands.
    void SetDefaultButton(Gtk::Button& button) {
        button.set_can_default(true);
        set_default(button);
    }
    // The button Esc presses; a window without one ignores Esc.
    void SetCancelButton(Gtk::Button& button) { cancelButton_ = &button; }

    bool on_key_press_event(GdkEventKey* event) override {
        if (event->keyval == GDK_KEY_Escape) {
            if (cancelButton_ && cancelButton_->is_sensitive()) cancelButton_->clicked();
            return true;
        }
        return Gtk::Dialog::on_key_press_event(event);
    }
    // The close box: the closing path runs through the response the dialog raises for it.
    bool on_delete_event(GdkEventAny*) override {
        Close();
        return true;
    }

    MainWindowHost& host_;
    desktop::DesignCanvas canvas_;

private:
    Glib::RefPtr<Gtk::CssProvider> css_;
    Gtk::Button* cancelButton_ = nullptr;
    bool closed_ = false;
};

}  // namespace orvalis::companion
