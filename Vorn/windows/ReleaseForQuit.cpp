// Quitting's write-back: every window the cascade places, with one short time-out per application.
#include "Vorn/windows/ReleaseForQuit.h"

#include <fmt/format.h>

#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/windows/QuitCascade.h"

namespace vorn {
namespace {

constexpr float kQuitTimeout = 0.25f;

Rect rectOf(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }

}  // namespace

// Walks all managed windows once and writes size and position directly, waiting for each answer,
// since no later pass will run. Own tiles have no element and are skipped.
int releaseWindowsForQuit(const DeskCore& desk) {
    const auto& windows = desk.windows;
    const auto& displays = desk.displays;
    const auto& displayOrder = desk.displayOrder;
    const auto& knownFrames = desk.knownFrames;
    int count = 0;
    // The next cascade step for each display key: the first window written on a display gets step
    // 0, the second step 1, whichever application owns them.
    std::map<std::string, int> cascade;
    std::set<pid_t> hung;
    std::vector<std::string> failed;
    for (const auto& [id, w] : windows) {
        if (!w.element) continue;
        auto d = displays.find(w.display);
        // A window whose display is gone falls back to the first display in the order; if that is
        // missing too, it is skipped and not reported.
        if (d == displays.end() && !displayOrder.empty()) d = displays.find(displayOrder.front());
        if (d == displays.end()) continue;
        DisplayState& display = *d->second;
        const Rect visible = rectOf(display.visible);
        std::optional<Rect> known;
        if (auto k = knownFrames.find(id); k != knownFrames.end()) known = k->second;
        if (QuitCascade::staysPut(known, visible, w.workspace == display.current, w.floating)) continue;
        const std::string label = fmt::format("{} #{}", w.appName, id);
        // One time-out says the application is hung: its other windows would each cost as much.
        if (hung.count(w.pid)) {
            failed.push_back(label);
            continue;
        }
        // The step is used up even if the write then fails, while windows of a hung application,
        // skipped above, use none.
        const Rect target = QuitCascade::placement(cascade[display.key]++, known, visible);
        // In seconds. With five windows in a hung application, the first costs about 0.25 s and
        // the other four are listed as failed without a call.
        AXUIElementSetMessagingTimeout(w.element, kQuitTimeout);
        AXError sized = AXUIElementSetAttributeValue(w.element, "AXSize", AXValueCreate(CGSize{target.w, target.h}));
        // After a size write that could not complete, the position is not tried, which would mean
        // a second wait.
        AXError placed = sized == kAXErrorCannotComplete
                             ? sized
                             : AXUIElementSetAttributeValue(w.element, "AXPosition", AXValueCreate(CGPoint{target.x, target.y}));
        if (sized == kAXErrorCannotComplete || placed == kAXErrorCannotComplete) hung.insert(w.pid);
        // Both writes must succeed to count; a window resized but not moved is listed as failed.
        if (sized == kAXErrorSuccess && placed == kAXErrorSuccess) ++count;
        else failed.push_back(label);
    }
    Log::info(fmt::format("quit: returned {} parked window(s) on screen", count));
    if (!failed.empty()) {
        std::string names;
        for (const auto& f : failed) names += (names.empty() ? "" : ", ") + f;
        Log::warn(fmt::format("quit: {} window(s) could not be returned — {}", failed.size(), names));
    }
    return count;
}

}  // namespace vorn
