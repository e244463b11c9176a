#pragma once
// A running application of the current desk as AppKit describes it (NSRunningApplication).
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/DeskModel.h"

namespace vorn {

// A snapshot of a running application; its actions act on the current desk.
struct NSRunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::Regular;
    bool isHidden = false;
    bool isTerminated = false;
    bool isActive = false;

    bool activate(bool ignoringOtherApps = false) const;
    bool hide() const;
    bool unhide() const;
    bool terminate() const;

    // runningApplicationWithProcessIdentifier: absent when no such application runs.
    static std::shared_ptr<const NSRunningApplication> withProcessIdentifier(pid_t pid);
    static std::vector<std::shared_ptr<const NSRunningApplication>> withBundleIdentifier(const std::string& bundle);
};
using NSRunningApplicationRef = std::shared_ptr<const NSRunningApplication>;

}  // namespace vorn
