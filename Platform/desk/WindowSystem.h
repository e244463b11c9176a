#pragma once
// The window system behind the Mac-named functions of this folder: what Accessibility, the window
// list, the screens, the workspace, event taps, hot keys and the device state answer. One is installed
// per process (WindowSystem::current()): the simulated desk (Desk), or a real display's window manager.
// The functions of the other headers here reach the window system only through this interface, so
// either one serves the application unchanged.
//
// Any thread may call it. Observer notes reach their callbacks on the loops their sources were added
// to (AXNotifier); workspace, screen and distributed notifications are posted on the main loop.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/desk/DeskModel.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/graphics/Image.h"
#include "VornCore/Result.h"

namespace vorn {

struct AXObserver;
struct EventTap;
class NotificationCenter;

// One window of the window list, as the window server describes it.
struct WindowListEntry {
    uint32_t number = 0;
    pid_t pid = 0;
    int layer = 0;
    CGRect bounds;  // desk coordinates
    double alpha = 1.0;
    std::string title;
    std::string ownerName;  // empty: the owner has no name
    bool onScreen = false;
    bool desktop = false;  // a desktop element (wallpaper, desktop icons)
};

// A display with the part of it that windows may use (less menu bar, Dock and docked bars).
struct WindowSystemDisplay {
    DeskDisplay display;
    CGRect visible;  // desk coordinates
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The installed window system; one with nothing on screen (NoWindowSystem) when none is.
    static std::shared_ptr<WindowSystem> current();
    static void install(std::shared_ptr<WindowSystem> system);

    // The workspace and distributed centres; screen-parameter changes go to the application's
    // default centre (NotificationCenter::defaultCenter()), as the system posts them.
    virtual NotificationCenter& workspaceCenter() = 0;
    virtual NotificationCenter& distributedCenter() = 0;

    // ---- The Dock's preferences and the session's lock (the capabilities and grants are
    // SystemCapabilities', which each window system answers beside this).
    virtual DockPreferences dockPreferences() const = 0;
    virtual bool screenLocked() const = 0;

    // ---- Displays, primary first, with their visible frames.
    virtual std::vector<DeskDisplay> displays() const = 0;
    virtual std::vector<WindowSystemDisplay> displaysWithVisibleFrames() const = 0;
    // A number that changes whenever anything `displays()` or `displaysWithVisibleFrames()` tell may
    // have changed, never the same for two window systems; absent when the window system cannot tell
    // (the screen list and the display functions then ask afresh every time).
    virtual std::optional<uint64_t> displaysGeneration() const { return std::nullopt; }
    virtual Result<void, std::string> setDesktopPicture(uint32_t id, const std::string& path) = 0;

    // ---- Applications.
    virtual std::optional<DeskApplication> application(pid_t pid) const = 0;
    virtual std::vector<DeskApplication> applications() const = 0;  // running ones, in launch order
    // The icon a running application gives of itself (an X client's own icon), drawn `pixels` a side;
    // none where it gives none (the workspace then draws its plate).
    virtual std::optional<Image> applicationIcon(pid_t pid, int pixels) const;
    virtual std::vector<NSRunningApplicationRef> runningApplications() const = 0;
    virtual NSRunningApplicationRef runningApplication(pid_t pid) const = 0;
    virtual NSRunningApplicationRef frontmostApplication() const = 0;
    virtual bool activate(pid_t pid) = 0;
    virtual bool hide(pid_t pid) = 0;
    virtual bool unhide(pid_t pid) = 0;
    virtual bool terminate(pid_t pid) = 0;

    // ---- Windows.
    // Every window, front to back: higher layers first, then the stacking order.
    virtual std::vector<WindowListEntry> windowList() const = 0;
    // The same list written over `into`, whose entries and their texts keep their storage from one
    // call to the next (a list read every few seconds then allocates nothing).
    virtual void windowList(std::vector<WindowListEntry>& into) const { into = windowList(); }
    virtual std::optional<DeskWindow> window(uint32_t number) const = 0;
    // The frame of the frontmost application's focused window, if it has one.
    virtual std::optional<CGRect> focusedWindowFrame() const = 0;

    // ---- Accessibility's notes; its element calls go through the typed window interface
    // (AccessibilitySurface over WindowBackend).
    virtual void addObserver(const std::shared_ptr<AXObserver>& observer) = 0;

    // ---- Input.
    virtual CGPoint mouseLocation() const = 0;  // desk coordinates
    virtual void post(const CGEventRef& event) = 0;
    virtual bool buttonState(CGMouseButton button) const = 0;
    virtual bool keyState(CGKeyCode key) const = 0;
    virtual CGEventFlags flagsState() const = 0;
    virtual double secondsSinceLastEvent(CGEventType type) const = 0;
    // A tap joins the others at the head (asked first) or at the tail.
    virtual void addTap(const std::shared_ptr<EventTap>& tap, bool head) = 0;
    // A tap was enabled, disabled or invalidated (a real display grabs input only while a tap wants it).
    virtual void tapChanged(const std::shared_ptr<EventTap>& tap) { (void)tap; }

    // ---- Hot keys and their handlers; references are never 0.
    virtual uintptr_t installHandler(EventHandlerUPP handler, std::vector<EventTypeSpec> types, void* userData) = 0;
    virtual bool removeHandler(uintptr_t ref) = 0;
    virtual OSStatus registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, uintptr_t* ref) = 0;
    virtual bool unregisterHotKey(uintptr_t ref) = 0;
};

}  // namespace vorn
