/*
 * Runs two listeners for a limited time, a global monitor and a listen-only event tap, and counts
 * what each delivers. Both turn an event into a GestureLines::Gesture for note, which logs finger
 * changes and passes on to count; the tap also hands the event to raw. Callbacks look the probe up
 * through instance() instead of shared(), so one that fires after resetShared finds null and
 * creates nothing. Starting, timing out and destruction all go through stop.
 */
#include "Vorn/input/Gestures.h"

#include <memory>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/EventConversion.h"
#include "Vorn/base/Log.h"

namespace vorn {

namespace {
std::unique_ptr<Gestures>& instance() {
    static std::unique_ptr<Gestures> shared;
    return shared;
}
}  // namespace

Gestures& Gestures::shared() {
    auto& shared = instance();
    if (!shared) shared.reset(new Gestures());
    return *shared;
}

void Gestures::resetShared() { instance().reset(); }

Gestures::~Gestures() { stop(); }

void Gestures::probe(int seconds) {
    stop();
    probing = true;
    seen.clear();
    rawLines = 0;
    monitor = Application::shared().addGlobalMonitor(GestureLines::monitorMask(), [](const Event& e) {
        if (auto& shared = instance()) shared->note("monitor", gestureOf(e));
    });
    tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                           GestureLines::tapMask(), &Gestures::tapped, nullptr);
    // A refused tap does not end the probe: the monitor goes on alone.
    if (tap) {
        tapSource = CFMachPortCreateRunLoopSource(tap);
        CFRunLoopAddSource(RunLoop::main(), tapSource);
        CGEventTapEnable(tap, true);
    } else {
        Log::warn("gesture: event tap refused — Accessibility / Input Monitoring?");
    }
    Log::info("gesture: probe armed for " + std::to_string(seconds) + " s (global monitor + listen-only tap); swipe now");
    endWork = RunLoop::main().after(seconds, [] {
        if (auto& shared = instance()) {
            // This work is already running, so its id is cleared to keep stop from cancelling it.
            shared->endWork = 0;
            shared->stop();
        }
    });
}

// Each resource is checked before it is released, so a call when idle does nothing, and the
// summary appears only if a probe was running.
void Gestures::stop() {
    if (endWork) RunLoop::main().cancel(endWork);
    endWork = 0;
    if (monitor) Application::shared().removeMonitor(*monitor);
    monitor.reset();
    if (tap) {
        CGEventTapEnable(tap, false);
        if (tapSource) CFRunLoopRemoveSource(RunLoop::main(), tapSource);
        CFMachPortInvalidate(tap);
    }
    tap = nullptr;
    tapSource = nullptr;
    if (probing) Log::info("gesture: " + GestureLines::summary(seen));
    probing = false;
}

Gestures::Status Gestures::status() const { return {probing, seen, lastLine, settingsNote}; }

GestureLines::Gesture Gestures::gestureOf(const Event& e) {
    return {int(e.type), e.deltaX, e.deltaY, e.phase, e.touchPhases, int64_t(e.windowNumber)};
}

CGEventRef Gestures::tapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void*) {
    auto& shared = instance();
    // Event masks have 64 bits, one per type. Larger values are notices such as the tap being
    // disabled, which are passed on uncounted.
    if (!shared || !event || type >= 64) return event;
    int rawType = int(type);
    if (auto converted = EventConversion::fromCGEvent(event)) shared->note("tap", gestureOf(*converted));
    else shared->count("tap." + std::to_string(rawType), "cg type " + std::to_string(rawType) + " (no NSEvent)");
    shared->raw(event, rawType);
    return event;
}

void Gestures::note(const std::string& source, const GestureLines::Gesture& gesture) {
    if (GestureLines::countsFingers(gesture.type)) {
        int down = GestureLines::down(gesture);
        // Both sources share lastDown, so a change from 0 to 3 fingers reported by each is logged
        // once.
        if (down != lastDown) {
            Log::info("gesture: " + GestureLines::fingersLine(lastDown, down, gesture.touchPhases));
            lastDown = down;
        }
    }
    count(source + "." + GestureLines::kindName(gesture.type), GestureLines::line(source, gesture));
}

void Gestures::count(const std::string& key, const std::string& line) {
    // A new key starts at zero, so its first sighting gives 1 and is logged; later ones only
    // count, except swipes.
    int n = ++seen[key];
    if (n == 1 || key.ends_with(".swipe")) Log::info("gesture: " + line);
    lastLine = line;
}

void Gestures::raw(const CGEventRef& event, int rawType) {
    if (rawLines >= GestureLines::maxRawLines) return;
    std::vector<GestureLines::Field> fields;
    // Reads each field both as integer and as double, leaving rawLine to pick what is worth
    // showing. Events it answers nothing for do not use up the line limit.
    for (int f = 100; f <= 140; ++f)
        fields.push_back({f, CGEventGetIntegerValueField(event, f), CGEventGetDoubleValueField(event, f)});
    auto line = GestureLines::rawLine(rawType, fields);
    if (!line) return;
    ++rawLines;
    Log::info("gesture: " + *line);
}

}  // namespace vorn
