#pragma once
// Hears every menu that opens or closes, so a real display shows or hides the pop-up of the menus
// being tracked. One observer per process; none by default.
namespace vorn::MenuTracking {

void setObserver(void (*observer)());

}  // namespace vorn::MenuTracking
