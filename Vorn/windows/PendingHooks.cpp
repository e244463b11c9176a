// Operations that start-up, the health pass and the own tiles call but that arrive with later work.
// Each does nothing for now; whoever brings one deletes its body here and defines it in the file
// named after the operation.
#include "Vorn/windows/WindowManager.h"

namespace vorn {

// Wallpaper, weather, info cards, usage meters and metrics.
void WindowManager::startServices() {}

}  // namespace vorn
