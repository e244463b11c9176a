#pragma once
// What the user asks of the desk from the console slots, the action ring, the find panel and the
// control verbs: a hot-key action performed the way the application's dispatch performs it, and a
// switch of the active display's workspace. The shell implements it over its dispatch and the desk's
// workspaces and hands it to each part that asks; tests record the calls. Main thread only.
#include <cstdint>

namespace vorn {

namespace Hotkeys {
enum class Action : std::uint32_t;
}

class UserActions {
public:
    virtual ~UserActions() = default;
    // Whether actions can be performed: false until the application installs its dispatch.
    virtual bool canPerform() const = 0;
    virtual void perform(Hotkeys::Action action) = 0;
    // The workspace index is 0-based.
    virtual void switchWorkspace(int index) = 0;
};

}  // namespace vorn
