#pragma once
// What the application kit needs from the window server: a window number for every window from the
// number space the whole desk shares, a place for its windows in the server's window list (with this
// process as owner), the screens, the pointer, and activation. The kit talks to the server only
// through this interface; LocalWindowServer is the in-memory one, DeskWindowServer the simulated desk's.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/NSScreen.h"
#include "Platform/desk/WindowOrder.h"
#include "Platform/graphics/Geometry.h"

namespace vorn {

class Layer;

// One window of the server's list, in desk coordinates (origin top left of the primary display).
struct ServerWindow {
    uint32_t number = 0;
    pid_t ownerPid = 0;
    std::string ownerName;
    std::string title;
    CGRect frame;
    int level = 0;
    double alpha = 1;
    bool onScreen = true;
    bool ignoresMouseEvents = false;  // clicks pass through to the windows below
    bool own = false;  // one of this process's windows
};

class WindowServerLink {
public:
    virtual ~WindowServerLink() = default;

    // Registers a window of this process in front of the others and gives its number.
    virtual uint32_t registerWindow(const ServerWindow& window) = 0;
    // Frame, title, level, alpha and visibility changed.
    virtual void updateWindow(const ServerWindow& window) = 0;
    // To the front of, or behind, every window of the server.
    virtual void orderWindow(uint32_t number, WindowOrder order) = 0;
    virtual void unregisterWindow(uint32_t number) = 0;

    // Every window of the server, front to back.
    virtual std::vector<ServerWindow> windowList() const = 0;
    virtual std::vector<NSScreen> screens() const = 0;
    // The pointer in desk coordinates.
    virtual CGPoint mouseLocation() const = 0;
    // This process becomes the frontmost application.
    virtual void activateSelf() = 0;
    virtual pid_t selfPid() const = 0;

    // Renders one display to PNG at `scale` pixels per point (0: the display's backing scale): foreign
    // windows as the server shows them, this process's windows as their layer trees.
    virtual bool renderDisplay(uint32_t displayID, const std::string& pngPath, double scale, std::string* error) const = 0;

    // What only a real display acts on (the in-memory and simulated servers keep these in the kit):
    // the keyboard goes to this window (0: to none of this process's windows), and the pointer takes
    // the shape of a cursor name ("arrow", "pointingHand", "iBeam"…).
    virtual void setKeyWindow(uint32_t) {}
    virtual void setCursor(const std::string&) {}
    // How the desktop's portals name this window as the parent of a dialog they show ("x11:" and its
    // id on a real X display); empty where the window server has no such name.
    virtual std::string portalWindowName(uint32_t) const { return ""; }
};

}  // namespace vorn
