#pragma once
// Runs the desk actions the hot keys, the leader key and the window manager ask for, until the
// application shell carries them out itself: logs "⌨ <case name>" for every action, does nothing more
// while the desk does not exist, and otherwise runs the action's row of the dispatch table when the
// operation behind it exists. Main thread only.
#include <functional>
#include <memory>

#include "VornCore/hotkeys/HotkeyAction.h"

namespace vorn {

class KeyUX;
class WindowManager;

class InterimDispatcher {
public:
    // `quit` ends the application's run.
    InterimDispatcher(std::weak_ptr<WindowManager> desk, KeyUX& keyUX, std::function<void()> quit);

    void perform(Hotkeys::Action action);

private:
    std::weak_ptr<WindowManager> desk_;
    KeyUX& keyUX_;
    std::function<void()> quit_;
};

}  // namespace vorn
