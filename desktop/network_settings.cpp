#include "desktop/network_settings.h"

#include <cstdlib>

#include "desktop/process_start.h"

namespace orvalis::desktop {

namespace {

bool RunsOn(const SettingsPanel& panel, const std::string& currentDesktops) {
    // $XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
    std::size_t start = 0;
    while (start <= currentDesktops.size()) {
        std::size_t end = currentDesktops.find(':', start);
        if (end == std::string::npos) end = currentDesktops.size();
        std::string name = currentDesktops.substr(start, end - start);
        for (const auto& d : panel.desktops)
            if (d == name) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

const std::vector<SettingsPanel>& NetworkSettingsPanels() {
    static const std::vector<SettingsPanel> panels = {
        {{"GNOME", "Unity", "Budgie"}, {"gnome-control-center", "network"}},
        {{"KDE"}, {"systemsettings", "kcm_networkmanagement"}},
        {{"KDE"}, {"systemsettings5", "kcm_networkmanagement"}},
        {{"X-Cinnamon"}, {"cinnamon-settings", "network"}},
        {{"MATE"}, {"mate-network-properties"}},
        {{"XFCE", "LXDE", "LXQt"}, {"nm-connection-editor"}},
    };
    return panels;
}

std::vector<std::string> ChooseNetworkSettingsPanel() {
    const char* env = std::getenv("XDG_CURRENT_DESKTOP");
    std::string current = env ? env : "";
    for (bool ownDesktopOnly : {true, false}) {
        for (const auto& panel : NetworkSettingsPanels()) {
            if (ownDesktopOnly && !RunsOn(panel, current)) continue;
            if (!FindProgram(panel.argv[0]).empty()) return panel.argv;
        }
    }
    return {};
}

PanelStart StartNetworkSettingsPanel() {
    auto argv = ChooseNetworkSettingsPanel();
    if (argv.empty()) return PanelStart::kNotInstalled;
    return StartProcess(argv) ? PanelStart::kStarted : PanelStart::kFailed;
}

}  // namespace orvalis::desktop
