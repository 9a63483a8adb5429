#pragma once
// The desktop's network settings panel, where this desktop keeps what a browser's Internet
// options would hold (connections, proxies).
#include <string>
#include <vector>

namespace orvalis::desktop {

enum class PanelStart { kStarted, kNotInstalled, kFailed };

// One panel a desktop offers: the desktops it belongs to (as $XDG_CURRENT_DESKTOP names
// them) and the argument vector that opens it on its network page.
struct SettingsPanel {
    std::vector<std::string> desktops;
    std::vector<std::string> argv;
};

// The panels known, in order of preference.
const std::vector<SettingsPanel>& NetworkSettingsPanels();

// The panel to open: the first installed one of the current desktop, else the first installed
// one of any desktop. Empty argv when none is installed.
std::vector<std::string> ChooseNetworkSettingsPanel();

// Starts the chosen panel and does not wait for it.
PanelStart StartNetworkSettingsPanel();

}  // namespace orvalis::desktop
