#pragma once
// The user's actions recorded instead of run: the actions performed and the workspaces switched to,
// in order. A test hands it to the part it drives.
#include <functional>
#include <vector>

#include "Vorn/windows/UserActions.h"
#include "VornCore/hotkeys/HotkeyAction.h"

namespace vorn::test {

struct RecordedUserActions final : UserActions {
    std::vector<Hotkeys::Action> performed;
    std::vector<int> switched;
    // Runs after each recorded switch (a test that plays the switch's part).
    std::function<void(int)> onSwitch;

    bool canPerform() const override { return true; }
    void perform(Hotkeys::Action action) override { performed.push_back(action); }
    void switchWorkspace(int index) override {
        switched.push_back(index);
        if (onSwitch) onSwitch(index);
    }
};

}  // namespace vorn::test
