#pragma once
// The files drawer in the agent tile's side-drawer slot: rooted at the current session's folder,
// opening files in the document viewer, inserting "[file: <path>] " into the prompt, switching the
// slot to the thoughts drawer, and refreshed by the tile's 1 s timer (root and the files the agent
// edited every tick, changes on disk every third); it takes the palette with the tile.
#include <memory>

namespace vorn {

class View;
class LinkTile;

namespace FilesDrawerSlot {

std::shared_ptr<View> attach(LinkTile& tile);
// One tick of the tile's refresh timer.
void tick(LinkTile& tile);
// The palette changed.
void retheme(LinkTile& tile);

}  // namespace FilesDrawerSlot
}  // namespace vorn
