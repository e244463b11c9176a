#pragma once
// The window manager's look switches as the look host of the menu and the configuration apply.
#include <memory>

namespace vorn {

class ThemeLookHost;
class WindowManager;

std::shared_ptr<ThemeLookHost> makeLookSwitch(const std::shared_ptr<WindowManager>& wm);

}  // namespace vorn
