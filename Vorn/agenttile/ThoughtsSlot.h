#pragma once
// The ideas drawer in the agent tile's side-drawer slot: the current tab's project, the drawer's
// refresh with the idea store's records (the store the window manager hands the tile as `thoughts`;
// none: the drawer shows nothing new and its actions do nothing), and its callbacks bound to the
// store once at construction. Made with the tile, which owns it.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

class LinkTile;

class ThoughtsSlot {
public:
    explicit ThoughtsSlot(LinkTile& tile) : tile_(tile) {}
    ThoughtsSlot(const ThoughtsSlot&) = delete;
    ThoughtsSlot& operator=(const ThoughtsSlot&) = delete;

    // The project of the current tab's folder, or none.
    std::optional<std::string> thoughtsRoot();
    void refreshThoughts(bool force);
    // Binds the drawer's callbacks and follows the palette.
    void zeraThoughts();
    // Stops following the palette (the tile closes).
    void close();

private:
    LinkTile& tile_;
    uint64_t themeObserver_ = 0;
};

}  // namespace vorn
