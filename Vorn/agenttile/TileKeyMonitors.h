#pragma once
// The agent tile's key monitors (key-down in its own window only): Command-Shift-E and -J choose the
// side drawer, Esc closes an open subagent drill, Control-C in the prompt field interrupts the agent.
// Installed with the tile, removed when it closes or goes.
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class LinkTile;

class TileKeyMonitors {
public:
    TileKeyMonitors() = default;
    ~TileKeyMonitors() { remove(); }
    TileKeyMonitors(const TileKeyMonitors&) = delete;
    TileKeyMonitors& operator=(const TileKeyMonitors&) = delete;

    // The monitors act on the tile while it lives.
    void install(const std::weak_ptr<LinkTile>& tile);
    void remove();

private:
    std::vector<uint64_t> tokens_;
};

}  // namespace vorn
