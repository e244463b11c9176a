#pragma once
// The borderless tile window of the terminal tile (`TermTile::TermWindow`), also used by the agent,
// bridge, dashboard, fleet, web panel, video and document tiles: without a title bar it still takes
// keyboard focus and becomes the main window.
#include <memory>
#include <string>

#include "Platform/ui/Window.h"

namespace vorn {

class TermWindow : public Window {
public:
    TermWindow(CGRect contentRect, uint64_t styleMask) : Window(contentRect, styleMask) {}
    bool canBecomeKey() const override { return true; }
    bool canBecomeMain() const override { return true; }

    // A tile window of `contentRect` titled `title` (see styleAsTile).
    static std::shared_ptr<TermWindow> make(CGRect contentRect, const std::string& title);
    // What makes a window a tile of the desk: titled `title`, kept when closed, a clear ground
    // with a shadow so that the content's rounded face is the tile, managed and in the window cycle.
    static void styleAsTile(Window& window, const std::string& title);
};

}  // namespace vorn
