// The table's side of input: the devices' state an injected event changes at once, and the window
// server's own answer to a press or a drag on another application's window.
#include "Platform/simdesk/DeskEventKinds.h"
#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

namespace {

constexpr double kTitleBarHeight = 28;
constexpr double kResizeCorner = 12;

}  // namespace

// Fills in what an injected event leaves out before noteDeviceState reads it, since that step
// copies the event's location and flags into the table. Filling them later would record an empty
// position or lose the held modifiers. A flags-changed event keeps a zero value, because zero
// there means that the last modifier was released.
void DeskWindowTable::noteInput(CGEvent& event) {
    std::lock_guard lock(mutex);
    if (!deskevents::isPointer(event.type) && event.type != kCGEventScrollWheel && event.type < 64 && event.location == CGPoint{})
        event.location = mouse;
    // Key and mouse events carry the modifiers that are held.
    if (event.type != kCGEventFlagsChanged && event.flags == 0) event.flags = flags;
    event.timestamp = main.now();
    noteDeviceState(event);
}

// Takes no lock of its own; noteInput calls it with the mutex held.
void DeskWindowTable::noteDeviceState(const CGEvent& event) {
    if (deskevents::isPointer(event.type) || event.type == kCGEventScrollWheel) mouse = event.location;
    if (deskevents::isMouseDown(event.type)) buttons.insert(deskevents::buttonOf(event));
    if (deskevents::isMouseUp(event.type)) buttons.erase(deskevents::buttonOf(event));
    auto key = event.integers.find(kCGKeyboardEventKeycode);
    if (event.type == kCGEventKeyDown && key != event.integers.end()) keys.insert(CGKeyCode(key->second));
    if (event.type == kCGEventKeyUp && key != event.integers.end()) keys.erase(CGKeyCode(key->second));
    if (event.type == kCGEventFlagsChanged) flags = event.flags;
    lastEventAt[event.type] = main.now();
}

// Returns true when the event is for this application: a key when it is frontmost or nobody is,
// any other event when the top window under it is its own. The answer is settled before a press
// changes the frontmost application.
bool DeskWindowTable::routeToApplications(const CGEventRef& event) {
    Outbox out;
    bool toSelf = false;
    {
        std::lock_guard lock(mutex);
        auto under = topWindowAtLocked(event->location, std::nullopt);
        if (under) event->integers[kCGMouseEventWindowUnderMousePointer] = *under;
        if (deskevents::isKey(event->type)) {
            toSelf = !frontmost || *frontmost == desk.selfPid();
        } else {
            toSelf = under && windows.at(*under).own;
        }
        const CGEventType t = event->type;
        if (deskevents::isMouseDown(t) && !under) {
            // A press on the bare desktop brings the Finder forward.
            for (pid_t pid : launchOrder)
                if (auto app = appLocked(pid); app && app->bundle == "com.apple.finder") activateLocked(pid, out);
        } else if (deskevents::isMouseDown(t) && under && !windows.at(*under).own) {
            DeskWindow& w = windows.at(*under);
            // A press on another application's window brings it forward with its application.
            if (w.layer == 0) {
                activateLocked(w.pid, out);
                toFrontLocked(w.number);
                focusLocked(w.pid, w.number, out);
            }
            // Only a left press on an ordinary window starts a drag. With bounds from (100, 50) to
            // (500, 350), a press at y 77 takes the title bar, and one at (488, 338) takes the
            // resize corner. Where the two overlap in a very low window, the corner wins.
            if (t == kCGEventLeftMouseDown && w.layer == 0 && !w.fullScreen) {
                CGPoint p = event->location;
                bool corner = p.x >= w.bounds.maxX() - kResizeCorner && p.y >= w.bounds.maxY() - kResizeCorner;
                bool title = p.y < w.bounds.minY() + kTitleBarHeight;
                if (corner || title) {
                    dragWindow = w.number;
                    dragResizes = corner;
                    dragLast = p;
                }
            }
        } else if (t == kCGEventLeftMouseDragged && dragWindow) {
            // The window may have gone since the press; the drag then changes nothing until the
            // button comes up.
            if (auto w = windowLocked(*dragWindow)) {
                double dx = event->location.x - dragLast.x, dy = event->location.y - dragLast.y;
                // Kept up to date so that each drag event adds only its own step: from (10, 10) to
                // (15, 12) is 5 and 2.
                dragLast = event->location;
                CGRect f = w->bounds;
                if (dragResizes) {
                    f.size.width += dx;
                    f.size.height += dy;
                } else {
                    f.origin.x += dx;
                    f.origin.y += dy;
                }
                setFrameLocked(*w, clampFrameLocked(*w, f), out);
            }
        } else if (t == kCGEventLeftMouseUp) {
            dragWindow.reset();
        }
    }
    // Sent once the block has released the mutex, so delivery does not run under it.
    send(out);
    return toSelf;
}

}  // namespace vorn
