// The floats of hidden workspaces: parked with their frames noted when their workspace is left,
// brought back at those frames and raised together when it is shown.
#include "Platform/ui/Window.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/FloatRaise.h"
#include "Vorn/windows/WindowParking.h"
#include "Vorn/windows/WorkspaceFloats.h"

namespace vorn {

std::vector<WindowID> WorkspaceFloats::of(const std::map<WindowID, Managed>& windows, const DisplayState& display,
                                          int workspace) {
    std::vector<WindowID> out;
    for (const auto& [id, record] : windows)
        if (record.floating && !record.exempt && record.display == display.key && record.workspace == workspace)
            out.push_back(id);
    return out;
}

void WorkspaceFloats::parkOne(WindowID id) {
    if (auto frame = desk.currentFrame(desk.windows.at(id))) homes[id] = *frame;
    parking.park(id);
}

void WorkspaceFloats::park(DisplayState& display, int workspace) {
    for (WindowID id : of(desk.windows, display, workspace)) parkOne(id);
}

void WorkspaceFloats::bringBack(DisplayState& display, int workspace) {
    bool returned = false;
    for (WindowID id : of(desk.windows, display, workspace)) {
        auto home = homes.find(id);
        if (home == homes.end()) continue;
        const Rect frame = home->second;
        homes.erase(home);
        Managed& record = desk.windows.at(id);
        if (record.native) {
            record.native->setFrameOrigin(CGPoint{frame.x, desk.primaryHeight - frame.maxY()});
            continue;
        }
        if (!record.element || !record.actor) continue;
        desk.lastWrite[id] = desk.loop().now();
        record.actor->setFrame(id, record.element, CGPoint{frame.x, frame.y}, std::nullopt);
        if (auto known = desk.knownFrames.find(id); known != desk.knownFrames.end()) {
            known->second.x = frame.x;
            known->second.y = frame.y;
        }
        returned = true;
    }
    // Raised together in one order: each on its own application's queue, they would stack as the
    // queues happened to run.
    if (returned) FloatRaise::inOrder(desk);
}

}  // namespace vorn
