#pragma once
// The window of the application's own dashboard tiles: borderless and resizable, it can become key
// and main like a titled window, keeps its content when closed, and shows a clear ground with a
// shadow so the view's rounded face is the tile.
#include <memory>
#include <string>

#include "Platform/ui/Window.h"

namespace vorn {

class TileWindow : public Window {
public:
    TileWindow(CGRect contentRect, uint64_t styleMask) : Window(contentRect, styleMask) {}
    bool canBecomeKey() const override { return true; }
    bool canBecomeMain() const override { return true; }

    // A 1400 × 820 tile window titled `title`, as the dashboard panels open.
    static std::shared_ptr<TileWindow> dashboard(const std::string& title);
};

}  // namespace vorn
