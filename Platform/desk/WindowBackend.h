#pragma once
// The desk's windows in plain values: what a window manager needs of a display's window system,
// without Accessibility's element handles, attribute strings and per-application messages. A backend
// that answers from a table of its own (a real display's window manager) implements it beside
// WindowSystem, and the application meets its windows through it on the main loop, in the same turn
// as the display reports them. Frames are in desk points, origin at the top left.
//
// Main loop only, apart from `current()` and the calls Accessibility's elements make.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CGGeometry.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

// What a client's size hints allow, in points (zero: no bound).
struct ClientHints {
    CGSize minimum;
    CGSize maximum;
};

// One client window as the backend knows it.
struct ClientWindow {
    uint32_t id = 0;
    pid_t pid = 0;
    std::string role;         // "AXWindow"
    std::string subrole;      // "AXStandardWindow", "AXDialog", "AXFloatingWindow", …
    std::string title;
    std::string application;  // the application's name
    CGRect frame;
    bool minimised = false;
    bool fullScreen = false;
    bool modal = false;
    bool focused = false;  // it has the keys: its application frontmost, and it that application's focused window
    bool attention = false;  // it asks for the user (an urgent window), until it is focused
    ClientHints hints;
    bool fixedSize = false;       // refuses every size
    unsigned buttons = AllButtons;  // the title bar's buttons (WindowButton bits)
    int sheets = 0;               // modal sheets attached to it
    // Identities of the nodes at the top of the tree inside the window (0: one known by position).
    // Another program's window on a real display shows none.
    std::vector<uint64_t> nodes;
};

// One node of the tree inside a window (tables, rows, cells, buttons), found by its identity or by
// its path of child indexes from the window down.
struct ClientNodePath {
    std::vector<int> path;
    uint64_t identity = 0;  // 0: by path
};

struct ClientNode {
    std::string role;
    std::string subrole;
    std::string title;
    std::string description;
    std::string identifier;
    std::optional<std::string> value;
    std::vector<std::string> actions;  // empty: a press only
    std::vector<uint64_t> children;    // the children's identities (0: known by position)
};

// One running application as the backend knows it.
struct ClientApplication {
    pid_t pid = 0;
    std::string name;
    bool hidden = false;
    bool frontmost = false;
    std::optional<bool> enhancedUserInterface;  // absent: the application has no such switch
    std::optional<uint32_t> focusedWindow;
    std::optional<uint32_t> mainWindow;
    std::vector<uint32_t> windows;      // its client windows, front to back
    std::vector<uint32_t> treeWindows;  // its system windows that show a tree (never among `windows`)
};

// What changed on the desk, as it happens.
struct WindowEvent {
    // desktopWanted: another program asks to show desktop `desktop`; windowDesktopWanted: to move
    // `window` to desktop `desktop`; showingDesktop: the windows were taken off the screen to show the
    // desktop (`desktop` 1) or came back (0), as the Dock's Show Desktop slides them away; attention:
    // the window began or stopped asking for the user.
    // activated: an application came to the front (window 0). minimised, restored: the window left
    // the screen for the Dock, or came back. A change into or out of full screen is heard as a resize.
    enum class Kind { appeared, gone, moved, resized, retitled, focused, activated, minimised, restored, displayChanged,
                      desktopWanted, windowDesktopWanted, showingDesktop, attention };
    Kind kind = Kind::appeared;
    uint32_t window = 0;  // 0 for activated, displayChanged, desktopWanted and showingDesktop
    pid_t pid = 0;
    int desktop = 0;
};

// The workspaces as other programs see them (pagers, wmctrl, task bars): desktops numbered display by
// display, primary first, each display's own after the one before.
struct DesktopPlan {
    static constexpr int kEveryDesktop = -1;  // a window shown on every desktop
    struct Display {
        CGRect frame;     // desk points
        int current = 0;  // its desktop shown now
        bool operator==(const Display&) const = default;
    };
    std::vector<Display> displays;
    std::vector<std::string> names;      // one a desktop
    int active = 0;                      // the desktop shown where the user is
    std::map<uint32_t, int> windows;     // each client's desktop
    std::vector<uint32_t> hidden;        // clients of desktops not shown now, sorted
    bool operator==(const DesktopPlan&) const = default;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // The installed window system when it implements this interface; null for one that does not.
    static std::shared_ptr<WindowBackend> current();

    // Whether every answer comes from the backend's own table at once: a window manager may then
    // take a new window in the turn it appears. A backend that models slow or hung applications says no.
    virtual bool answersFromMemory() const = 0;

    // The clients, front to back, and one of them.
    virtual std::vector<ClientWindow> clientWindows() const = 0;
    virtual std::optional<ClientWindow> clientWindow(uint32_t id) const = 0;
    // Places a client: its size fitted to its hints. False when the client is gone.
    virtual bool setClientFrame(uint32_t id, CGRect frame) = 0;
    virtual bool closeClient(uint32_t id) = 0;
    virtual bool minimiseClient(uint32_t id, bool minimised) = 0;
    // Raises a client to the front; it becomes its application's main window.
    virtual bool raiseClient(uint32_t id) = 0;
    virtual bool focusClient(uint32_t id) = 0;
    // The keyboard goes to no client, as when the screen shows none: keys typed then reach no
    // program. False for a desk whose applications keep the keys while their windows are parked
    // out of sight, which has nowhere else to put them.
    virtual bool clearFocus() = 0;

    // ---- What Accessibility's elements read and write (AccessibilitySurface); any thread.
    // Before each message to an application's elements: the application's answer within `timeout`
    // seconds (0: the messaging time-out in force). kAXErrorSuccess: it answered, go on;
    // kAXErrorCannotComplete: it is gone, hung or too slow. A slow application is waited for here.
    virtual AXError messageApplication(pid_t pid, double timeout) = 0;
    // A window Accessibility reaches: a client, or one of the system's windows, an inactive tab or a
    // desktop element, which `clientWindows` leaves out. Null for the application's own windows.
    virtual std::optional<ClientWindow> accessibleWindow(uint32_t id) const = 0;
    // The topmost accessible window at a point, of one application or of any; null when none, or
    // when the topmost one there is the application's own.
    virtual std::optional<ClientWindow> accessibleWindowAt(CGPoint point, std::optional<pid_t> pid) const = 0;
    virtual std::optional<ClientNode> clientNode(uint32_t window, const ClientNodePath& node) const = 0;
    // A running application; null once it is gone.
    virtual std::optional<ClientApplication> clientApplication(pid_t pid) const = 0;
    virtual std::optional<pid_t> frontmostClientApplication() const = 0;
    // One frame write as the application takes it: the position alone, or the size alone. Writes to a
    // full-screen window change nothing. False when the window is gone.
    virtual bool moveClient(uint32_t id, CGPoint origin) = 0;
    virtual bool resizeClient(uint32_t id, CGSize size) = 0;
    virtual bool setClientFullScreen(uint32_t id, bool fullScreen) = 0;
    // Fills the visible part of the window's display, as far as the window takes.
    virtual bool zoomClient(uint32_t id) = 0;
    // The window becomes its application's main window, or its focused one (the application itself is
    // not brought forward).
    virtual bool makeMainClient(uint32_t id) = 0;
    virtual bool focusWithinApplication(uint32_t id) = 0;
    virtual bool activateApplication(pid_t pid) = 0;
    virtual bool setApplicationHidden(pid_t pid, bool hidden) = 0;
    virtual bool setEnhancedUserInterface(pid_t pid, bool on) = 0;
    // Performs a node's action; false when the node does not offer it or is gone.
    virtual bool performNodeAction(uint32_t window, const ClientNodePath& node, const std::string& action) = 0;

    // The displays, primary first, with the parts windows may use.
    virtual std::vector<WindowSystemDisplay> backendDisplays() const = 0;
    // Pointer and key events, as the user would make them.
    virtual void postInput(const CGEventRef& event) = 0;

    // Whether the backend takes the windows of hidden desktops off the screen itself (a real
    // display's manager unmaps them); else the window manager parks them where they are not seen.
    virtual bool hidesDesktops() const { return false; }
    // The desktops as they are now, for other programs, and the windows to take off the screen.
    virtual void publishDesktops(const DesktopPlan&) {}
    // The name the window manager shows for a client where it is not the client's own title (none:
    // it shows the title), for other programs to show alike.
    virtual void setShownName(uint32_t, const std::optional<std::string>&) {}

    // Events reach `handler` on the main loop; the id ends the subscription (never 0).
    virtual uint64_t subscribe(std::function<void(const WindowEvent&)> handler) = 0;
    virtual void unsubscribe(uint64_t subscription) = 0;
};

}  // namespace vorn
