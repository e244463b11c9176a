#pragma once
// What the window manager asks of the system's own panel tiles (web panels, the video tile, the
// Messages tile, the setup console, the document viewer): their return at start, the Messages tile
// kept in step with a reloaded configuration, one closed from its console row, and what the desk
// state keeps of them. `DeskTiles` (Vorn/tiles) implements it and is made with the manager.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskOwnTiles {
public:
    virtual ~DeskOwnTiles() = default;
    // What the own tiles add to the desk state: whether the video tile is open and its window, and
    // the open web panels.
    struct State {
        bool video = false;
        std::optional<WindowID> videoWindow;
        std::vector<std::string> panels;
    };
    virtual State deskState() = 0;
    // At start, once the windows are restored: the web panels and the video tile that were open at
    // the last save (with no saved desk, the video tile as the configuration says), then the
    // Messages tile of a configured provider, back on the desk when it was there at the last quit.
    virtual void reopen() = 0;
    // After a reload: a provider line set, changed or removed makes, replaces or closes the Messages
    // tile.
    virtual void configChanged() = 0;
    // Closes the own tile of that window title as its console row's toggle does; false when the
    // title is none of these tiles.
    virtual bool close(const std::string& title) = 0;
};

}  // namespace vorn
