#pragma once
// The window of one of the system's own tiles whose service shows nothing of its own yet (a web
// panel, the video tile, the document viewer, the Messages tile, the setup console): a plain window
// titled with what it stands for, so that it is placed, tiled, closed, saved and restored like the
// finished tile.
#include <memory>
#include <string>

namespace vorn {

class Window;

std::shared_ptr<Window> makeOwnTileWindow(const std::string& title);

}  // namespace vorn
