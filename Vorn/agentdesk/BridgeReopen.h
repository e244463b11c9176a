#pragma once
// The board reopened at start as it was left ("bridge.open"), on the workspace it stood on
// ("bridge.workspace").

namespace vorn {

class WindowManager;

void reopenBridge(WindowManager& wm);

}  // namespace vorn
