#pragma once
#include <functional>
#include <optional>
#include <string>

namespace orvalis::desktop {

// Asks the user where to save something: the chosen path, or nothing when the user cancelled.
// `suggestedName` is proposed in the name field.
using SavePrompt = std::function<std::optional<std::string>(const std::string& title, const std::string& suggestedName)>;

// The user's download folder: the desktop's Downloads folder, else the home folder.
std::string UserDownloadFolder();

// The desktop's Save As file chooser, modal; it opens in the user's download folder and
// confirms before an existing file is replaced.
std::optional<std::string> AskWhereToSave(const std::string& title, const std::string& suggestedName);

}  // namespace orvalis::desktop
