#pragma once
// What every window server link does for the application it links to a desk: the application becomes
// active when the desk brings this process to the front and resigns when another application comes
// to the front, and it hears when the screens change (after the link has done its own part). Ends
// when destroyed.
#include <sys/types.h>

#include <functional>

#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

class DeskFollower {
public:
    DeskFollower() = default;
    // `workspace`: the desk's workspace notifications; `self`: this process as the desk knows it;
    // `linkScreensChanged`: what the link does first when the screens change (may be empty).
    DeskFollower(NotificationCenter& workspace, pid_t self, std::function<void()> linkScreensChanged);

private:
    NotificationCenter::Observation activations_;
    NotificationCenter::Observation screenChanges_;
};

}  // namespace vorn
