// The default desk of the program: a 14-inch built-in display with the Dock at the bottom, and a
// few ordinary applications with one or two windows each.
#include <string>

#include "Platform/simdesk/DeskFile.h"

namespace vorn::DeskFile {

// The text is built on the first call and shared by later ones. When editing it, keep the parts in
// agreement: "frontmost" repeats the bundle of a listed application, and the window frames lie
// inside the 1512 by 982 display and below the 25 of the menu bar. Terminal's frame also fits its
// own steps: 585 = 4 + 83 × 7 wide and 380 = 44 + 24 × 14 high.
const std::string& defaultDescription() {
    static const std::string text = R"json({
  "trusted": true,
  "privateWindowCall": true,
  "systemWindows": true,
  "menuBarHeight": 25,
  "dock": {"orientation": "bottom", "autohide": false, "tilesize": 48},
  "mouse": [756, 500],
  "displays": [
    {"id": 1, "frame": [0, 0, 1512, 982], "name": "Built-in Retina Display", "builtin": true,
     "vendor": 1552, "model": 41237, "serial": 0, "uuid": "37D8832A-2D66-02CA-B9F7-8F30A301B230", "scale": 2}
  ],
  "applications": [
    {"name": "Dock", "bundle": "com.apple.dock", "policy": "accessory"},
    {"name": "Notification Center", "bundle": "com.apple.notificationcenterui", "policy": "accessory"},
    {"name": "Finder", "bundle": "com.apple.finder",
     "windows": [{"title": "Documents", "frame": [120, 120, 760, 460]}]},
    {"name": "Terminal", "bundle": "com.apple.Terminal", "minSize": [300, 150], "sizeIncrement": [7, 14], "sizeBase": [4, 44],
     "windows": [{"title": "~ — zsh — 80×24", "frame": [640, 380, 585, 380]}]},
    {"name": "Notes", "bundle": "com.apple.Notes", "minSize": [500, 300],
     "windows": [{"title": "Notes", "frame": [300, 200, 820, 560]}]},
    {"name": "Safari", "bundle": "com.apple.Safari", "minSize": [400, 300],
     "windows": [{"title": "Start Page", "frame": [180, 60, 1100, 760]},
                 {"title": "Apple", "frame": [240, 110, 1000, 700]}]}
  ],
  "frontmost": "com.apple.Safari"
})json";
    // The reference stays valid until static objects are destroyed at exit, so callers need no
    // copy.
    return text;
}

}  // namespace vorn::DeskFile
