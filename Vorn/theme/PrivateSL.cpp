/*
 * Resolves the window server's functions by name at run time and uses them to read windows' corner
 * sizes, which cornerRadius turns into one number each. The resolved set lives in one static
 * optional that entryPoints fills on its first call and resetForTesting empties. resolvedRadii
 * calls through the pointers only after checking that the whole set is there.
 */
#include "Vorn/theme/PrivateSL.h"

#include <cmath>

#include "Platform/desk/SkyLight.h"

namespace vorn::PrivateSL {

namespace {

struct EntryPoints {
    void* handle = nullptr;
    SLSMainConnectionIDFunction mainCID = nullptr;
    SLSWindowQueryWindowsFunction queryWindows = nullptr;
    SLSWindowQueryResultCopyWindowsFunction copyWindows = nullptr;
    SLSWindowIteratorAdvanceFunction iterAdvance = nullptr;
    SLSWindowIteratorGetWindowIDFunction iterWindowID = nullptr;
    SLSWindowIteratorGetResolvedCornerRadiiFunction iterRadii = nullptr;

    bool complete() const { return mainCID && queryWindows && copyWindows && iterAdvance && iterWindowID && iterRadii; }
};

template <class F>
F symbol(void* handle, const char* name) {
    return handle ? reinterpret_cast<F>(lookupPrivateSymbol(handle, name)) : nullptr;
}

std::optional<EntryPoints>& loaded() {
    // The optional tells "not looked up yet" from "looked up and incomplete": a failed lookup is
    // stored too, so it is not repeated on every call.
    static std::optional<EntryPoints> entries;
    return entries;
}

const EntryPoints& entryPoints() {
    auto& e = loaded();
    if (!e) {
        EntryPoints p;
        p.handle = openPrivateFramework(kSkyLightPath);
        p.mainCID = symbol<SLSMainConnectionIDFunction>(p.handle, "SLSMainConnectionID");
        p.queryWindows = symbol<SLSWindowQueryWindowsFunction>(p.handle, "SLSWindowQueryWindows");
        p.copyWindows = symbol<SLSWindowQueryResultCopyWindowsFunction>(p.handle, "SLSWindowQueryResultCopyWindows");
        p.iterAdvance = symbol<SLSWindowIteratorAdvanceFunction>(p.handle, "SLSWindowIteratorAdvance");
        p.iterWindowID = symbol<SLSWindowIteratorGetWindowIDFunction>(p.handle, "SLSWindowIteratorGetWindowID");
        p.iterRadii = symbol<SLSWindowIteratorGetResolvedCornerRadiiFunction>(p.handle, "SLSWindowIteratorGetResolvedCornerRadii");
        e = p;
    }
    return *e;
}

}  // namespace

std::optional<std::map<uint32_t, CGSize>> resolvedRadii(const std::vector<uint32_t>& windows) {
    const auto& sl = entryPoints();
    if (!sl.complete() || windows.empty()) return std::nullopt;
    int32_t connection = sl.mainCID();
    std::vector<int32_t> numbers;
    numbers.reserve(windows.size());
    for (uint32_t w : windows) numbers.push_back(static_cast<int32_t>(w));
    auto query = sl.queryWindows(connection, numbers, 0);
    if (!query) return std::nullopt;
    auto iterator = sl.copyWindows(query);
    if (!iterator) return std::nullopt;
    // The iterator decides what gets an entry, so a window asked for can be absent, and an empty
    // map means the query ran but yielded nothing.
    std::map<uint32_t, CGSize> out;
    while (sl.iterAdvance(iterator)) out[sl.iterWindowID(iterator)] = sl.iterRadii(iterator);
    return out;
}

bool tierAvailable() { return entryPoints().complete(); }

std::optional<double> cornerRadius(CGSize size) {
    // A size of 12 by 10 gives 12 and 0 by 8 gives 8, while 0.5 by 0.5, 101 by 10 or a NaN side
    // gives none.
    auto usable = [](double v) { return std::isfinite(v) && v >= 0 && v <= 100; };
    if (!usable(size.width) || !usable(size.height)) return std::nullopt;
    double m = std::max(size.width, size.height);
    if (m > 0.5) return m;
    return std::nullopt;
}

void resetForTesting() { loaded().reset(); }

}  // namespace vorn::PrivateSL
