// The bar event tap's thread, its health check, the feeders and the flags the window manager reads.
// The event callback and its hit tests are in BarDragTapEvents.cpp.
#include "Vorn/windows/BarDragTap.h"

#include <pthread.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/ui/Cursor.h"
#include "Vorn/base/Log.h"

namespace vorn {

namespace {

constexpr CGEventMask kTapMask = CGEventMaskBit(kCGEventLeftMouseDown) | CGEventMaskBit(kCGEventLeftMouseUp) |
                                 CGEventMaskBit(kCGEventRightMouseDown) | CGEventMaskBit(kCGEventRightMouseUp) |
                                 CGEventMaskBit(kCGEventLeftMouseDragged) | CGEventMaskBit(kCGEventKeyDown);
static_assert(kTapMask == 0x45E);

constexpr double kHandLinger = 0.5;  // a dragged gesture keeps the hand on the window this long

}  // namespace

BarDragTap::BarDragTap(RunLoop& main) : main_(main), poster_(main.poster()) {}

BarDragTap::~BarDragTap() {
    std::shared_ptr<Arm> arm;
    {
        std::lock_guard guard(lock);
        stopping_ = true;
        arm = std::move(arm_);
    }
    if (arm) {
        // The window server lets events past an invalid tap, so nothing reaches the callback again.
        CFMachPortInvalidate(arm->tap);
        arm->stop = true;
        arm->loop.post(nullptr);
    }
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
}

void BarDragTap::start() {
    auto arm = std::make_shared<Arm>();
    {
        std::lock_guard guard(lock);
        if (stopping_) return;
        arm->generation = ++generation_;
    }
    threads_.emplace_back([this, arm] {
        pthread_setname_np(pthread_self(), "vorn.bartap");
        run(arm);
    });
}

void BarDragTap::run(std::shared_ptr<Arm> arm) {
    CFMachPortRef tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                                         kTapMask, &BarDragTap::callback, this);
    if (!tap) {
        Log::warn("bar tap: could not create event tap (Accessibility?)");
        return;
    }
    ++tapsCreated_;
    {
        std::lock_guard guard(lock);
        // A newer start, or the end of the tap, superseded this thread before its tap existed: one
        // tap per generation, so a stale one never sees an event.
        if (stopping_ || arm->generation != generation_) {
            CFMachPortInvalidate(tap);
            return;
        }
        arm->tap = tap;
        arm_ = arm;
    }
    CFRunLoopSourceRef source = CFMachPortCreateRunLoopSource(tap);
    CFRunLoopAddSource(arm->loop, source);
    CGEventTapEnable(tap, true);
    Log::info("bar tap: armed");
    while (!arm->stop) arm->loop.runOnce(3600);
    CFRunLoopRemoveSource(arm->loop, source);
}

void BarDragTap::ensureArmed(const std::string& reason) {
    std::shared_ptr<Arm> arm;
    {
        std::lock_guard guard(lock);
        arm = arm_;
    }
    if (!arm || !arm->tap) return;
    if (CGEventTapIsEnabled(arm->tap)) return;
    CGEventTapEnable(arm->tap, true);
    bool endBar = false;
    bool handWasHeld = false;
    int pops = 0;
    {
        std::lock_guard guard(lock);
        endBar = active_.has_value();
        handWasHeld = gestureDown_ && gestureDragged_;
        active_.reset();
        hyperTarget_.reset();
        rowDrag_.reset();
        gestureDown_ = false;
        gestureDragged_ = false;
        pops = cursorsPushed_;
        cursorsPushed_ = 0;
    }
    // The drags the disabled tap lost their release of: their cursors come off, and a bar drag ends
    // as a release would have ended it, so its layout is put right.
    auto end = onEnd;
    auto lifted = onHandLifted;
    toMain([pops, endBar, end, handWasHeld, lifted] {
        for (int i = 0; i < pops; ++i) popCursor();
        if (endBar && end) end();
        if (handWasHeld && lifted) lifted();
    });
    if (CGEventTapIsEnabled(arm->tap)) {
        Log::warn("bar tap: was disabled — re-armed (" + reason + ")");
        return;
    }
    Log::warn("bar tap: dead — re-creating (" + reason + ")");
    CFMachPortInvalidate(arm->tap);
    arm->stop = true;
    arm->loop.post(nullptr);
    {
        std::lock_guard guard(lock);
        if (arm_ == arm) arm_.reset();
    }
    start();
}

bool BarDragTap::isDragging() const {
    {
        std::lock_guard guard(lock);
        if (!active_ && !hyperTarget_ && !rowDrag_) return false;
    }
    return CGEventSourceButtonState(kCGEventSourceStateCombinedSessionState, kCGMouseButtonLeft);
}

bool BarDragTap::handOnWindow() const {
    std::lock_guard guard(lock);
    if (!arm_ || !arm_->tap || !CGEventTapIsEnabled(arm_->tap)) return true;
    if (gestureDown_ && gestureDragged_) return true;
    return gestureEndedAt_ > 0 && main_.now() - gestureEndedAt_ < kHandLinger;
}

void BarDragTap::feedChrome(std::vector<Bar> bars, std::vector<Rect> visible, std::vector<Rect> pass,
                            std::vector<Rect> foreign, std::vector<Rect> frames, std::set<WindowID> tiles) {
    std::lock_guard guard(lock);
    tiles_ = std::move(tiles);
    bars_ = std::move(bars);
    visible_ = std::move(visible);
    pass_ = std::move(pass);
    foreign_ = std::move(foreign);
    frames_ = std::move(frames);
}

void BarDragTap::feedRows(std::vector<Rect> rows, std::vector<DragRow> dragRows) {
    std::lock_guard guard(lock);
    rows_ = std::move(rows);
    dragRows_ = std::move(dragRows);
}

bool BarDragTap::armed() const {
    std::lock_guard guard(lock);
    return arm_ && arm_->tap && CGEventTapIsEnabled(arm_->tap);
}

CFMachPortRef BarDragTap::tapPort() const {
    std::lock_guard guard(lock);
    return arm_ ? arm_->tap : nullptr;
}

std::string BarDragTap::lastDecider() const {
    std::lock_guard guard(lock);
    return lastDecider_;
}

std::optional<BarDragTap::Bar> BarDragTap::activeBar() const {
    std::lock_guard guard(lock);
    return active_;
}

std::optional<WindowID> BarDragTap::hyperTarget() const {
    std::lock_guard guard(lock);
    return hyperTarget_;
}

std::optional<WindowID> BarDragTap::rowDrag() const {
    std::lock_guard guard(lock);
    return rowDrag_;
}

void BarDragTap::toMain(Job job) const { poster_.post(std::move(job)); }

void BarDragTap::pushCursor(const std::string& name) {
    if (name == "resizeUpDown") Cursor::resizeUpDown().push();
    else if (name == "resizeLeftRight") Cursor::resizeLeftRight().push();
    else Cursor::closedHand().push();
}

void BarDragTap::popCursor() { Cursor::pop(); }

}  // namespace vorn
