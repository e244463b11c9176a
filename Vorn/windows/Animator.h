#pragma once
// Slides application windows to their new frames: one tween per window, all driven by one display
// link on the main loop that is paused while nothing moves. Every step goes to `write`, the end of
// every tween to `onSettled`; the animator never touches Accessibility itself. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/desk/AXUIElement.h"
#include "Platform/notifications/NotificationCenter.h"
#include "VornCore/windows/Tween.h"

namespace vorn {

class DisplayLink;

class Animator : public std::enable_shared_from_this<Animator> {
public:
    struct Tween : vorn::Tween {
        AXUIElementRef element;
    };
    using WriteCallback =
        std::function<void(WindowID, const AXUIElementRef&, std::optional<CGPoint>, std::optional<CGSize>)>;

    static std::shared_ptr<Animator> make();
    ~Animator();

    std::map<WindowID, Tween> tweens;
    WriteCallback write;
    std::function<void(WindowID)> onSettled;

    // A running link: resumed, rebuilt when a tween is overdue, or made from the first screen; with
    // no screen every tween completes at once.
    void ensureLink();
    // Throws the link away; with moves in flight logs the reason and builds a new one.
    void resetLink(const std::string& reason);
    void tick();
    const std::shared_ptr<DisplayLink>& link() const { return link_; }

private:
    Animator() = default;
    std::shared_ptr<DisplayLink> link_;
    NotificationCenter::Observation observer_;
};

}  // namespace vorn
