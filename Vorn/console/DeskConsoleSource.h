#pragma once
// An interim ConsoleSource read straight from the desk, for as long as the window manager does not
// feed the consoles: every ordinary on-screen window of another application is listed on the display
// that holds its centre, on workspace 0, in the order of its window number; focus is the frontmost
// application's focused window. Focusing raises the window through Accessibility; workspaces and
// moves are the window manager's and do nothing here.
#include <vector>

#include "Platform/desk/CGGeometry.h"
#include "Vorn/console/ConsoleSource.h"

namespace vorn {

class DeskConsoleSource final : public ConsoleSource {
public:
    std::vector<Window> windows(size_t display) const override;
    std::optional<uint32_t> focusedWindow() const override;
    int currentWorkspace(size_t) const override { return 0; }
    std::set<int> occupiedWorkspaces(size_t display) const override;
    LayoutKind layoutKind(size_t) const override { return LayoutKind::dwindle; }
    GapScale gapScale() const override { return GapScale::full; }
    std::optional<std::string> frontmostAppName() const override;

    void focus(uint32_t window) override;
    void switchWorkspace(size_t, int) override {}
    void moveFocused(int) override {}
};

}  // namespace vorn
