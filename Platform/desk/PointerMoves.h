#pragma once
// The pointer's moves (and drags) as the desk reports them: a listen-only event tap hears them and
// hands the newest point (global, top-down) to `moved` on the run loop the tap was added to, once
// per turn of the loop however many moves came in it. What follows the pointer this way costs
// nothing while the pointer is still, where a poll would wake the loop for ever. Nothing is heard
// without the Accessibility grant. Main thread.
#include <functional>
#include <memory>

#include "Platform/desk/EventTap.h"

namespace vorn {

class RunLoop;

class PointerMoves {
public:
    PointerMoves(RunLoop& loop, std::function<void(CGPoint)> moved);
    ~PointerMoves();
    PointerMoves(const PointerMoves&) = delete;
    PointerMoves& operator=(const PointerMoves&) = delete;

    // False without the Accessibility grant: no move is heard.
    bool listening() const { return static_cast<bool>(tap_); }

private:
    static CGEventRef heard(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* self);

    RunLoop& loop_;
    std::function<void(CGPoint)> moved_;
    CFMachPortRef tap_;
    CGPoint latest_{};
    bool handing_ = false;  // a hand-over of `latest_` is posted
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
