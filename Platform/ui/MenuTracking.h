#pragma once
// Hears every menu that opens or closes, or whose highlight moves, so a real display shows, repaints
// or hides the pop-up of the menus being tracked. One observer per process; none by default.
namespace vorn::MenuTracking {

void setObserver(void (*observer)());
// Tells the observer that what the open menus show changed (a highlight moved).
void changed();

}  // namespace vorn::MenuTracking
