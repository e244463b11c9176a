#pragma once
// The idea store's desk in the running application: the window manager's agent tile, its holder
// sessions, consoles and user defaults.
#include <memory>

#include "Vorn/thoughts/ThoughtsHost.h"

namespace vorn {

class WindowManager;

std::shared_ptr<ThoughtsHost> makeDeskThoughtsHost(std::weak_ptr<WindowManager> wm);

}  // namespace vorn
