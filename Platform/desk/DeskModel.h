#pragma once
// The plain records of the simulated desk: displays, applications, windows and the scripted
// behaviour of applications. The Desk owns them; descriptions (the desk file, tests) build them.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CGGeometry.h"

namespace vorn {

// Window levels of the window server (CGWindowLevelForKey).
enum class CGWindowLevelKey { Desktop, DesktopIcon, Normal, Floating, ModalPanel, Dock, MainMenu, Status, PopUpMenu, ScreenSaver };
int CGWindowLevelForKey(CGWindowLevelKey key);

struct DeskDisplay {
    uint32_t id = 0;                   // display number (CGDirectDisplayID); 0: assigned when added
    bool reportsNumber = true;         // false: the screen's device description lacks "NSScreenNumber"
    CGRect frame;                      // desk coordinates
    std::optional<CGRect> visible;     // explicit visible frame; absent: menu bar and Dock taken off
    uint32_t vendor = 0;
    uint32_t model = 0;
    uint32_t serial = 0;
    std::string uuid;                  // empty: no UUID for this display
    std::string name;                  // localised name
    bool builtin = false;
    double scale = 2.0;                // backing scale factor
    double refreshRate = 60;           // frames per second (the display links' rate)
    bool asleep = false;
    std::string desktopPicture;        // the picture file drawn as the background; empty: the built-in sky
    bool refusesDesktopPicture = false;  // a setting of the desktop picture fails on this display
};

enum class ActivationPolicy { Regular, Accessory, Prohibited };
const char* activationPolicyName(ActivationPolicy policy);
std::optional<ActivationPolicy> activationPolicyFromName(const std::string& name);

// How an application treats the frames written to its windows, beyond minimum and maximum sizes.
struct WindowScript {
    bool refusesMoves = false;          // takes a position write, then puts the window back...
    double snapBackAfter = 0.3;         // ...this many seconds later
    std::optional<CGSize> sizeIncrement;  // sizes snap down to base + whole increments (a cell grid)
    CGSize sizeBase;                    // the part of a size outside the grid (padding, title bar)
    std::optional<CGPoint> drift;       // the application moves the window by this offset...
    double driftEvery = 0;              // ...every this many seconds, for as long as it is open
    double writeDelay = 0;              // a position or size write lands this many seconds late
};

struct DeskApplication {
    pid_t pid = 0;
    std::string bundle;                // empty: no bundle identifier
    std::string name;                  // localised name; empty: none
    std::string color;                 // its icon's colour ("#rrggbb"); empty: one derived from its bundle
    ActivationPolicy policy = ActivationPolicy::Regular;
    bool hidden = false;
    bool terminated = false;
    // Scripted behaviour.
    double latency = 0;                // seconds every Accessibility message takes
    bool hung = false;                 // never answers: every message runs into its time-out
    std::optional<CGSize> minSize;     // default minimum size of its windows
    bool fixedSize = false;            // its windows refuse every size
    WindowScript script;               // for its windows that bring no script of their own
    // Accessibility state of the application element.
    bool enhancedUserInterface = false;
    std::optional<uint32_t> focusedWindow;
    std::optional<uint32_t> mainWindow;
};

enum WindowButton : unsigned { CloseButton = 1, MinimizeButton = 2, ZoomButton = 4, FullScreenButton = 8, AllButtons = 15 };

// A node of a window's Accessibility tree below the window (tables, rows, cells, tab buttons).
struct DeskNode {
    std::string role;
    std::string subrole;
    std::string title;
    std::string description;
    std::vector<DeskNode> children;
    int presses = 0;                   // how often AXPress was performed on it
    std::string identifier;            // "AXIdentifier"; empty: none
    std::optional<std::string> value;  // "AXValue" as text
    std::vector<std::string> actions;  // raw action names; empty: AXPress only
    uint64_t uid = 0;                  // a stable identity its elements keep while siblings come and go; 0: by position
};

// A Notification Center banner: one notification, a stack of an application's notifications, or an
// alert that stays until it is acted on.
struct DeskBanner {
    std::string id;                    // its "AXIdentifier"; assigned when empty
    std::string app;
    std::string title;
    std::string body;
    bool stack = false;
    bool alert = false;
};

struct DeskWindow {
    uint32_t number = 0;
    pid_t pid = 0;
    int layer = 0;
    CGRect bounds;
    double alpha = 1.0;
    std::string title;
    std::string role = "AXWindow";
    std::string subrole = "AXStandardWindow";
    bool minimized = false;
    bool fullScreen = false;
    bool modal = false;
    int sheets = 0;                    // modal sheets attached to the window
    unsigned buttons = AllButtons;
    std::optional<CGSize> minSize;     // a size write is clamped up to it
    std::optional<CGSize> maxSize;     // and down to it
    bool fixedSize = false;            // refuses every size
    bool shown = true;                 // false until a delayed appearance happens
    double appearAfter = 0;            // seconds after creation until it is shown
    std::optional<CGRect> movesItself; // where the application moves it by itself...
    double movesAfter = 0;             // ...this many seconds after it appeared
    int tabGroup = 0;                  // windows of one tab group share a non-zero number
    bool tabHidden = false;            // an inactive tab: off screen, not in AXWindows
    bool desktop = false;              // a desktop element (wallpaper, desktop icons)
    bool own = false;                  // one of this application's own windows
    bool chrome = false;               // the system's chrome (menu bar, Dock strip, desktop picture):
                                       // listed by the window server, never an Accessibility window
    std::optional<WindowScript> script;  // absent: the application's
    std::optional<CGRect> snapHome;    // where a window that refuses moves goes back to
    bool ignoresMouse = false;         // clicks pass through it to the windows below
    std::vector<DeskNode> children;
    std::optional<CGRect> frameBeforeFullScreen;
    CGSize cornerSize{10, 10};         // its resolved corner radii, as the private window query answers

    bool onScreen(bool appHidden) const { return shown && !minimized && !tabHidden && !appHidden; }
};

// The Dock's preferences (the "com.apple.dock" defaults suite).
struct DockPreferences {
    std::string orientation = "bottom";
    bool autohide = false;
    double tilesize = 48;
};

}  // namespace vorn
