/*
 * Answers questions about the desktop from the system itself: which windows a display shows, which
 * one has focus and which app is in front. Window queries start from a fresh on-screen list, and a
 * window belongs to the display that holds its centre. Focus goes through the accessibility API,
 * whose windows are matched to listed ones by window number. Apart from one looked-up function
 * nothing is kept between calls, so an answer reflects the moment it is asked.
 */
#include "Vorn/console/DeskConsoleSource.h"


#include <algorithm>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/desk/WindowList.h"
#include "Platform/system/Processes.h"

namespace vorn {

namespace {
struct Listed {
    ConsoleSource::Window window;
    pid_t pid = 0;
    CGPoint centre;
};

// Takes one snapshot of ordinary windows. A missing or non-integer field reads as -1, which the
// filter rejects for layer, number and owner alike; layer 0 is where normal windows live, and this
// process's own are left out. A failed listing gives an empty result.
std::vector<Listed> listed() {
    std::vector<Listed> out;
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                           kCGNullWindowID);
    if (!list) return out;
    for (const CFValue& entry : *list) {
        const CFDictionary* d = entry.dictionary();
        if (!d) continue;
        auto field = [d](const char* key) -> const CFValue* {
            auto it = d->find(key);
            return it == d->end() ? nullptr : &it->second;
        };
        auto integer = [&field](const char* key) -> int64_t {
            const CFValue* v = field(key);
            return v ? v->integer().value_or(-1) : -1;
        };
        int64_t layer = integer(kCGWindowLayer), number = integer(kCGWindowNumber), pid = integer(kCGWindowOwnerPID);
        if (layer != 0 || number < 0 || pid <= 0 || pid == Processes::currentID()) continue;
        auto bounds = field(kCGWindowBounds) ? CGRectMakeWithDictionaryRepresentation(*field(kCGWindowBounds)) : std::nullopt;
        Listed l;
        l.window.id = static_cast<uint32_t>(number);
        l.pid = static_cast<pid_t>(pid);
        if (auto owner = field(kCGWindowOwnerName); owner && owner->string()) l.window.app = *owner->string();
        if (auto app = NSRunningApplication::withProcessIdentifier(l.pid)) l.window.bundleID = app->bundleIdentifier;
        l.centre = bounds ? bounds->center() : CGPoint{0, 0};
        out.push_back(std::move(l));
    }
    // The system lists windows front to back, so without the sort the order would change whenever
    // another window came forward.
    std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.window.id < b.window.id; });
    return out;
}

// The display (index into NSScreen::screens()) holding a point of the global top-down space; the first
// when none does.
size_t displayOf(CGPoint p) {
    auto screens = NSScreen::screens();
    if (screens.empty()) return 0;
    // AppKit measures up from the bottom of the first screen, so its height is needed to flip each
    // frame: above a 1080-high primary, a 900-high screen starts at y = -900.
    double primaryHeight = screens.front().frame.height();
    for (size_t i = 0; i < screens.size(); ++i)
        if (deskRectFromAppKit(screens[i].frame, primaryHeight).contains(p)) return i;
    return 0;
}

std::optional<uint32_t> windowNumber(const AXUIElementRef& element) {
    // Looked up once; if the symbol cannot be found, every call gives nullopt.
    static auto getWindow = lookupPrivateAXFunction(kAXUIElementGetWindowSymbol);
    uint32_t id = 0;
    if (!getWindow || getWindow(element, &id) != kAXErrorSuccess) return std::nullopt;
    return id;
}
}  // namespace

std::vector<ConsoleSource::Window> DeskConsoleSource::windows(size_t display) const {
    std::vector<Window> out;
    for (const Listed& l : listed())
        if (displayOf(l.centre) == display) out.push_back(l.window);
    return out;
}

// Any window at all on the display counts as workspace 0 being occupied; no other number is
// reported.
std::set<int> DeskConsoleSource::occupiedWorkspaces(size_t display) const {
    if (windows(display).empty()) return {};
    return {0};
}

std::optional<uint32_t> DeskConsoleSource::focusedWindow() const {
    auto front = NSWorkspace::shared().frontmostApplication();
    if (!front) return std::nullopt;
    CFValue focused;
    auto app = AXUIElementCreateApplication(front->processIdentifier);
    if (AXUIElementCopyAttributeValue(app, "AXFocusedWindow", &focused) != kAXErrorSuccess || !focused.element())
        return std::nullopt;
    return windowNumber(*focused.element());
}

std::optional<std::string> DeskConsoleSource::frontmostAppName() const {
    auto front = NSWorkspace::shared().frontmostApplication();
    if (!front) return std::nullopt;
    return front->localizedName;
}

// Raises the matching window and makes it main before activating its app. The app is activated
// even when accessibility refuses or no window matches; an id that is no longer listed does
// nothing.
void DeskConsoleSource::focus(uint32_t window) {
    for (const Listed& l : listed()) {
        if (l.window.id != window) continue;
        auto app = AXUIElementCreateApplication(l.pid);
        CFValue list;
        if (AXUIElementCopyAttributeValue(app, "AXWindows", &list) == kAXErrorSuccess && list.array())
            for (const CFValue& w : *list.array())
                if (w.element() && windowNumber(*w.element()) == window) {
                    AXUIElementPerformAction(*w.element(), "AXRaise");
                    AXUIElementSetAttributeValue(*w.element(), "AXMain", CFValue(true));
                }
        if (auto running = NSRunningApplication::withProcessIdentifier(l.pid)) running->activate(true);
        return;
    }
}

}  // namespace vorn
