/*
 * Answers display queries from one list taken from the current window system. The list is reused
 * while the system reports the same generation, and each query searches it by display id, with a
 * neutral fallback for an unknown id.
 */
#include "Platform/desk/CGDisplay.h"

#include <memory>
#include <mutex>

#include "Platform/desk/WindowSystem.h"

namespace vorn {

namespace {

// The window system's displays, kept while it says they have not changed (the health pass asks
// about each display every two seconds). Shared, so a caller keeps its copy whatever comes after.
std::shared_ptr<const std::vector<DeskDisplay>> displaysNow() {
    auto system = WindowSystem::current();
    auto generation = system->displaysGeneration();
    // Without a generation there is no way to tell whether the list is stale, so it is read anew
    // on each call and the shared copy is left alone.
    if (!generation) return std::make_shared<const std::vector<DeskDisplay>>(system->displays());
    static std::mutex mutex;
    static std::optional<uint64_t> readAt;
    static std::shared_ptr<const std::vector<DeskDisplay>> read;
    // The lock covers both the test and the refill, so threads never see a list paired with the
    // wrong generation.
    std::lock_guard lock(mutex);
    // After a read at generation 4, further calls at 4 reuse the list and a call at 5 reads again.
    // The generation was fetched before the list, so a change in between leads to another read
    // next time, not to a stale list being kept.
    if (readAt != generation || !read) {
        read = std::make_shared<const std::vector<DeskDisplay>>(system->displays());
        readAt = generation;
    }
    return read;
}

// The fallback takes its type from what f returns, so both return statements agree. The first
// display with the id wins.
template <class F>
auto withDisplay(CGDirectDisplayID id, F f, decltype(f(std::declval<const DeskDisplay&>())) fallback) {
    auto displays = displaysNow();
    for (auto& d : *displays)
        if (d.id == id) return f(d);
    return fallback;
}

}  // namespace

CGDirectDisplayID CGMainDisplayID() {
    auto displays = displaysNow();
    // The first display in the list counts as the main one; 0 means there are no displays.
    return displays->empty() ? 0 : displays->front().id;
}

std::vector<CGDirectDisplayID> CGGetActiveDisplayList() {
    std::vector<CGDirectDisplayID> out;
    for (auto& d : *displaysNow()) out.push_back(d.id);
    return out;
}

CGRect CGDisplayBounds(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.frame; }, CGRect());
}
uint32_t CGDisplayVendorNumber(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.vendor; }, 0u);
}
uint32_t CGDisplayModelNumber(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.model; }, 0u);
}
uint32_t CGDisplaySerialNumber(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.serial; }, 0u);
}
std::optional<std::string> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID id) {
    return withDisplay(
        id,
        [](const DeskDisplay& d) -> std::optional<std::string> {
            // An empty UUID is reported as absent, the same answer as for an unknown display.
            if (d.uuid.empty()) return std::nullopt;
            return d.uuid;
        },
        std::optional<std::string>());
}
bool CGDisplayIsBuiltin(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.builtin; }, false);
}
bool CGDisplayIsAsleep(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.asleep; }, false);
}

}  // namespace vorn
