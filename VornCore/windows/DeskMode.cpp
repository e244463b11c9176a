/*
 * Reduces the desk's flags and the Dock's notifications to one word. The words exposeState yields
 * pass through compute unchanged, except "normal", which lets the later tests decide.
 */
#include "VornCore/windows/DeskMode.h"

namespace vorn::DeskMode {

std::string compute(bool locked, bool dormant, bool mainAsleep, const std::optional<std::string>& dockExposeState,
                    bool showDesktopActive) {
    if (locked) return "locked";
    if (dormant || mainAsleep) return "dormant";
    // An absent state and "normal" both fall through, so the flag below can still report
    // "show_desktop".
    if (dockExposeState && *dockExposeState != "normal") return *dockExposeState;
    if (showDesktopActive) return "show_desktop";
    return "normal";
}

std::string exposeState(const std::string& notification) {
    if (notification == "AXExposeShowAllWindows") return "mission_control";
    if (notification == "AXExposeShowFrontWindows") return "app_windows";
    if (notification == "AXExposeShowDesktop") return "show_desktop";
    return "normal";
}

}  // namespace vorn::DeskMode
