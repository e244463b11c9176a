#pragma once
// The desk's windows straight from a window system that answers from its own table (the X11 desk):
// a window that appears is probed from the table, taken and placed in the same main-loop turn, with
// no hop to its application's actor and no second look; a window that goes leaves its slot at once;
// the layout's frame writes go to the window system directly. The Accessibility observation keeps
// everything else (and everything on a window system that models slow applications). Owned by the
// window manager and made with it; main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/desk/CGGeometry.h"
#include "Platform/desk/WindowBackend.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskCore;
class DisplayState;

class BackendWindows {
public:
    explicit BackendWindows(DeskCore& wm) : wm(wm) {}
    ~BackendWindows();
    BackendWindows(const BackendWindows&) = delete;
    BackendWindows& operator=(const BackendWindows&) = delete;

    DeskCore& wm;

    // Listens to the installed window system when it answers from memory; else nothing changes.
    void start();
    void stop();
    bool active() const { return subscription_ != 0; }
    // Writes a frame (a part left out keeps the window's own); false when inactive or the window is gone.
    bool write(WindowID id, std::optional<CGPoint> position, std::optional<CGSize> size);
    // The window with the keys left the screen (to a hidden workspace, or gone): the first tile shown
    // on `display` takes them, else no client does. A real display gives keys to the window that has
    // its focus wherever that window is, so nothing typed may stay with one out of sight.
    void keysToShown(DisplayState& display);
    // Nothing is shown to take the keys: no client has them. Nothing happens when inactive.
    void keysToNone();
    // Whether the window system takes hidden workspaces' windows off the screen itself: they are
    // then not parked.
    bool hidesWorkspaces() const;
    // Tells the window system the workspaces as they are now (each display's shown one, each
    // window's), when anything changed since the last time.
    void publishDesktops();
    // A client's own title, from the window system's table; none when inactive or the window is gone.
    std::optional<std::string> title(WindowID id) const;
    // Whether a client asks for the user (an urgent window not focused yet); false when inactive.
    bool asksAttention(WindowID id) const;
    // The rail names the window `name` (its application's name, or its title): other programs are told
    // where that is not its title.
    void showsName(WindowID id, const std::string& name);

private:
    void heard(const WindowEvent& event);
    void appeared(uint32_t window, pid_t pid);
    void gone(uint32_t window);
    void fullScreenOf(uint32_t window);
    void focusedNow(uint32_t window);
    // The window's row or workspace shows something new of it (its title, its ask for attention).
    void relist(uint32_t window);
    void desktopWanted(int desktop);
    void windowDesktopWanted(uint32_t window, int desktop);

    std::weak_ptr<WindowBackend> backend_;
    uint64_t subscription_ = 0;
    std::optional<DesktopPlan> published_;
    std::optional<std::string> activeDisplay_;  // the display of the desktop published as current
};

}  // namespace vorn
