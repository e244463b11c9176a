#pragma once
// What a console asks of the window manager, and the actions its callbacks run, kept narrow so that
// the console can be fed by the real window manager or by an interim reader of the desk.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/LayoutKind.h"

namespace vorn {

class ConsoleSource {
public:
    struct Window {
        uint32_t id = 0;
        std::string app;
        std::optional<std::string> bundleID;
        bool floating = false;
        bool exempt = false;
        bool away = false;
        bool pinned = false;
        friend bool operator==(const Window&, const Window&) = default;
    };

    virtual ~ConsoleSource() = default;

    // The windows of the display's current workspace: tiled ones in layout order, then floating ones.
    virtual std::vector<Window> windows(size_t display) const = 0;
    virtual std::optional<uint32_t> focusedWindow() const = 0;
    virtual int currentWorkspace(size_t display) const = 0;
    virtual std::set<int> occupiedWorkspaces(size_t display) const = 0;
    virtual LayoutKind layoutKind(size_t display) const = 0;
    virtual GapScale gapScale() const = 0;
    // The frontmost application's name, shown when no managed window has the focus.
    virtual std::optional<std::string> frontmostAppName() const = 0;

    virtual void focus(uint32_t window) = 0;
    virtual void switchWorkspace(size_t display, int index) = 0;
    virtual void moveFocused(int direction) = 0;
};

}  // namespace vorn
