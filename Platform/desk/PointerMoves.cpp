/*
 * Condenses a stream of tap events into single hand-overs: each event overwrites the latest point,
 * and only the first since the last hand-over posts a job to the loop. Three moves to x 10, 20 and
 * 30 before that job runs give one call with 30.
 */
#include "Platform/desk/PointerMoves.h"

#include "Platform/core/RunLoop.h"
#include "Platform/desk/RunLoopSource.h"

namespace vorn {

PointerMoves::PointerMoves(RunLoop& loop, std::function<void(CGPoint)> moved) : loop_(loop), moved_(std::move(moved)) {
    tap_ = CGEventTapCreate(kCGSessionEventTap, kCGTailAppendEventTap, kCGEventTapOptionListenOnly,
                            CGEventMaskBit(kCGEventMouseMoved) | CGEventMaskBit(kCGEventLeftMouseDragged) |
                                CGEventMaskBit(kCGEventRightMouseDragged),
                            &heard, this);
    if (tap_) CFRunLoopAddSource(loop_, CFMachPortCreateRunLoopSource(tap_));
}

PointerMoves::~PointerMoves() {
    if (!tap_) return;
    // An event already handed to the loop finds the tap invalid and is dropped.
    CFRunLoopRemoveSource(loop_, CFMachPortCreateRunLoopSource(tap_));
    CFMachPortInvalidate(tap_);
}

CGEventRef PointerMoves::heard(CGEventTapProxy, CGEventType, const CGEventRef& event, void* self) {
    auto* moves = static_cast<PointerMoves*>(self);
    moves->latest_ = CGEventGetLocation(event);
    if (moves->handing_) return event;
    moves->handing_ = true;
    // The weak reference is tested before `moves` is touched, because the object may be destroyed
    // while the job waits.
    moves->loop_.post([moves, alive = std::weak_ptr<bool>(moves->alive_)] {
        if (!alive.lock()) return;
        // Cleared before the callback, so a move heard while it runs can post the next hand-over.
        moves->handing_ = false;
        if (moves->moved_) moves->moved_(moves->latest_);
    });
    return event;
}

}  // namespace vorn
