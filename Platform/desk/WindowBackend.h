#pragma once
// The desk's windows in plain values: what a window manager needs of a display's window system,
// without Accessibility's element handles, attribute strings and per-application messages. A backend
// that answers from a table of its own (a real display's window manager) implements it beside
// WindowSystem, and the application meets its windows through it on the main loop, in the same turn
// as the display reports them. Frames are in desk points, origin at the top left.
//
// Main loop only, apart from `current()`.
#include <sys/types.h>

#include <cstdint>
#include <functional>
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
    ClientHints hints;
};

// What changed on the desk, as it happens.
struct WindowEvent {
    enum class Kind { appeared, gone, moved, resized, retitled, focused, stateChanged, displayChanged };
    Kind kind = Kind::appeared;
    uint32_t window = 0;  // 0 for displayChanged
    pid_t pid = 0;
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
    virtual bool raiseClient(uint32_t id) = 0;
    virtual bool focusClient(uint32_t id) = 0;
    // The keyboard goes to no client, as when the screen shows none: keys typed then reach no
    // program. False for a desk whose applications keep the keys while their windows are parked
    // out of sight, which has nowhere else to put them.
    virtual bool clearFocus() = 0;

    // The displays, primary first, with the parts windows may use.
    virtual std::vector<WindowSystemDisplay> backendDisplays() const = 0;
    // Pointer and key events, as the user would make them.
    virtual void postInput(const CGEventRef& event) = 0;

    // Events reach `handler` on the main loop; the id ends the subscription (never 0).
    virtual uint64_t subscribe(std::function<void(const WindowEvent&)> handler) = 0;
    virtual void unsubscribe(uint64_t subscription) = 0;
};

}  // namespace vorn
