#pragma once
// The user's actions as the running program performs them: a hot-key action goes to the
// application's dispatch (installed at start-up; none: nothing is performed), a workspace switch to
// the desk's workspaces, held weakly. Made with the desk's parts. Main thread only.
#include <functional>
#include <memory>

#include "Vorn/windows/UserActions.h"

namespace vorn {

class WindowManager;

class ShellUserActions final : public UserActions {
public:
    explicit ShellUserActions(std::weak_ptr<WindowManager> wm) : wm_(std::move(wm)) {}

    std::function<void(Hotkeys::Action)> dispatch;

    bool canPerform() const override { return static_cast<bool>(dispatch); }
    void perform(Hotkeys::Action action) override;
    void switchWorkspace(int index) override;

private:
    std::weak_ptr<WindowManager> wm_;
};

}  // namespace vorn
