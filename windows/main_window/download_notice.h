#pragma once
// The desktop notification of a finished download and the application actions its buttons
// run: "Open" (the file, with the desktop's default application) and "Open folder" (the
// folder that holds it). The path travels as the actions' parameter, a byte string, as the
// file system names it.
#include <gtkmm/application.h>

#include <string>

namespace orvalis::main_window {

// The application id: the name of the program's desktop entry, where the desktop finds the
// name and the icon it shows with the notifications.
inline constexpr char kApplicationId[] = "org.orvalis.Orvalis";
inline constexpr char kOpenDownloadAction[] = "open-download";
inline constexpr char kOpenDownloadFolderAction[] = "open-download-folder";
inline constexpr char kDownloadNoticeTitle[] = "Download finished";

// The notifications go to the desktop's notification server over this process's own session
// bus connection, and their buttons come back the same way: every instance runs on its own
// (a second start from a file association opens its own window), so there is no single
// instance the desktop could ask by the application id. Call first thing in main, before
// any thread runs.
void DeliverNotificationsToThisProcess();

// The program's application: the id above, one instance per start, and the actions.
Glib::RefPtr<Gtk::Application> CreateProgramApplication();

// Shows the notification for the finished file at `path` through the default application
// (the one CreateProgramApplication made). False when there is none registered on a session
// bus: no desktop to tell.
bool SendDownloadNotice(const std::string& path);

}  // namespace orvalis::main_window
