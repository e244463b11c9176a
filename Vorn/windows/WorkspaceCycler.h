#pragma once
// Stepping the active display through its occupied workspaces (the next and previous workspace
// keys), switched through the user's actions as the user's own switch is. Its operation is in
// Vorn/windows/WorkspaceCycler.cpp. Made with the desk's workspaces; main thread only.
#include <memory>

namespace vorn {

class DeskCore;
class UserActions;

class WorkspaceCycler {
public:
    explicit WorkspaceCycler(DeskCore& desk) : desk(desk) {}
    WorkspaceCycler(const WorkspaceCycler&) = delete;
    WorkspaceCycler& operator=(const WorkspaceCycler&) = delete;

    // The user's actions (the shell's, installed when the parts are made; tests record them); none:
    // the cycle does nothing.
    std::shared_ptr<UserActions> actions;
    // Steps through the active display's occupied workspaces (and its current one), wrapping; with
    // only the current one, to the next workspace number.
    void step(int step);

private:
    DeskCore& desk;
};

}  // namespace vorn
