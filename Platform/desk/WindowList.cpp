/*
 * Turns the window system's entries into window-list dictionaries, filtered by option bits, or
 * hands the entries over raw. Both routes first ask the capabilities whether the list is offered,
 * and answer nothing or false if not. The bounds written into each dictionary use the same four
 * keys that the rectangle reader expects.
 */
#include "Platform/desk/WindowList.h"

#include <algorithm>

#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

namespace {
bool windowListOffered() {
    auto capabilities = SystemCapabilities::current();
    return capabilities && capabilities->windowListAvailable();
}
}  // namespace

std::optional<CFArray> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
    auto system = WindowSystem::current();
    if (!windowListOffered()) return std::nullopt;

    // Front to back: higher layers first, then the stacking order within a layer. A question about one
    // window alone needs no order.
    std::vector<WindowListEntry> order = system->windowList();
    // Trimming comes before the search for the relative window, since erasing would invalidate
    // that iterator.
    if ((option & kCGWindowListOptionIncludingWindow) &&
        !(option & (kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionOnScreenBelowWindow))) {
        std::erase_if(order, [&](const WindowListEntry& e) { return e.number != relativeToWindow; });
    }

    // Asking for windows above or below implies on-screen windows only, even without the on-screen
    // bit.
    const bool onScreenOnly = option & (kCGWindowListOptionOnScreenOnly | kCGWindowListOptionOnScreenAboveWindow |
                                        kCGWindowListOptionOnScreenBelowWindow);
    const bool above = option & kCGWindowListOptionOnScreenAboveWindow;
    const bool below = option & kCGWindowListOptionOnScreenBelowWindow;
    const bool including = option & kCGWindowListOptionIncludingWindow;
    auto relative = std::find_if(order.begin(), order.end(),
                                 [&](const WindowListEntry& e) { return e.number == relativeToWindow; });
    // The null id never counts as a relative window, so including it alone gives an empty list.
    const bool hasRelative = relativeToWindow != kCGNullWindowID && relative != order.end();

    CFArray list;
    for (auto it = order.begin(); it != order.end(); ++it) {
        const WindowListEntry& w = *it;
        bool isRelative = hasRelative && it == relative;
        // Including by itself picks just the relative window, whether or not it is on screen.
        if (including && !above && !below) {
            if (!isRelative) continue;
        } else {
            // An earlier position means nearer the front. With windows 7, 5, 3 on screen and 5 as
            // relative, above gives 7, above with including gives 7 and 5, and below gives 3.
            // Without a relative window neither test drops anything.
            if (above && hasRelative && !(it < relative || (including && isRelative))) continue;
            if (below && hasRelative && !(it > relative || (including && isRelative))) continue;
            // The included window itself stays in the list even when off screen.
            if (onScreenOnly && !w.onScreen && !(including && isRelative)) continue;
        }
        if ((option & kCGWindowListExcludeDesktopElements) && w.desktop) continue;
        CFDictionary entry;
        entry[kCGWindowNumber] = CFValue(int64_t(w.number));
        entry[kCGWindowLayer] = CFValue(w.layer);
        entry[kCGWindowBounds] = CFValue(CFDictionary{{"X", w.bounds.minX()}, {"Y", w.bounds.minY()},
                                                      {"Width", w.bounds.width()}, {"Height", w.bounds.height()}});
        entry[kCGWindowAlpha] = CFValue(w.alpha);
        entry[kCGWindowOwnerPID] = CFValue(int64_t(w.pid));
        // Empty names and a false on-screen state leave their keys out, so a reader must take a
        // missing key as that answer.
        if (!w.ownerName.empty()) entry[kCGWindowOwnerName] = CFValue(w.ownerName);
        if (!w.title.empty()) entry[kCGWindowName] = CFValue(w.title);
        if (w.onScreen) entry[kCGWindowIsOnscreen] = CFValue(true);
        entry[kCGWindowSharingState] = CFValue(1);
        entry[kCGWindowStoreType] = CFValue(1);
        // Computed from the bounds at four bytes per unit of area: an area of 5000 gives 20000.
        entry[kCGWindowMemoryUsage] = CFValue(int64_t(w.bounds.area() * 4));
        list.emplace_back(std::move(entry));
    }
    return list;
}

bool readWindowList(std::vector<WindowListEntry>& into) {
    auto system = WindowSystem::current();
    if (!windowListOffered()) return false;
    system->windowList(into);
    return true;
}

std::optional<CGRect> CGRectMakeWithDictionaryRepresentation(const CFValue& value) {
    auto d = value.dictionary();
    if (!d) return std::nullopt;
    double v[4];
    const char* keys[4] = {"X", "Y", "Width", "Height"};
    // A key holding something other than a number fails the whole read, like a missing one.
    for (int i = 0; i < 4; ++i) {
        auto it = d->find(keys[i]);
        if (it == d->end() || !it->second.number()) return std::nullopt;
        v[i] = *it->second.number();
    }
    return CGRect(v[0], v[1], v[2], v[3]);
}

}  // namespace vorn
