#pragma once
// Moving the focused tile one step up, down, left or right: it trades places with the nearest tile
// whose centre lies that way, within a cone of the direction, and the display is laid out. The tile
// never leaves its workspace. Defined in Vorn/tiling/MoveFocusedTile.cpp.
namespace vorn {

class DeskCore;

// `direction`: 0 up, 1 down, 2 left, 3 right; anything else, or no focused tile, does nothing.
void moveFocusedTile(DeskCore& desk, int direction);

}  // namespace vorn
