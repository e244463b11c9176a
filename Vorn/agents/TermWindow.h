#pragma once
// The borderless tile window of the terminal tile, also used by the agent, bridge, dashboard and
// fleet tiles: without a title bar it still takes keyboard focus and becomes the main window.
#include "Platform/ui/Window.h"
#include "Vorn/agents/TermTile.h"

namespace vorn {

class TermTile::TermWindow : public Window {
public:
    TermWindow(CGRect contentRect, uint64_t styleMask) : Window(contentRect, styleMask) {}
    bool canBecomeKey() const override { return true; }
    bool canBecomeMain() const override { return true; }
};

}  // namespace vorn
