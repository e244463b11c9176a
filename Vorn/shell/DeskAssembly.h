#pragma once
// The desk put together where every folder is in reach: the window manager made with all of its
// parts, each handed what it uses. The program's desk and the desk tests take the manager from here.
// Main thread only.
#include <memory>

namespace vorn {

class RunLoop;
class WindowManager;

namespace DeskAssembly {

// Knows the connected displays (first display sync done) and manages no window yet.
std::shared_ptr<WindowManager> make(RunLoop& loop);

}  // namespace DeskAssembly

}  // namespace vorn
