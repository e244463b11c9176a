#pragma once
// The desk's mode word, as the window manager publishes it: what keeps the desk from acting on
// windows right now, most binding first.
#include <optional>
#include <string>

namespace vorn::DeskMode {

// "locked" while the screen is locked; else "dormant" while the desk is dormant or the main display
// sleeps; else the Dock's exposé state when it is present and not "normal"; else "show_desktop"
// while the desk stands down for Show Desktop; else "normal".
std::string compute(bool locked, bool dormant, bool mainAsleep, const std::optional<std::string>& dockExposeState,
                    bool showDesktopActive);

// The Dock exposé state an Accessibility notification of the Dock sets: "AXExposeShowAllWindows" →
// "mission_control", "AXExposeShowFrontWindows" → "app_windows", "AXExposeShowDesktop" →
// "show_desktop", any other → "normal".
std::string exposeState(const std::string& notification);

}  // namespace vorn::DeskMode
