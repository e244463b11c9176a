#include "Platform/desk/CGDisplay.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn {

namespace {

template <class F>
auto withDisplay(CGDirectDisplayID id, F f, decltype(f(std::declval<const DeskDisplay&>())) fallback) {
    for (auto& d : WindowSystem::current()->displays())
        if (d.id == id) return f(d);
    return fallback;
}

}  // namespace

CGDirectDisplayID CGMainDisplayID() {
    auto displays = WindowSystem::current()->displays();
    return displays.empty() ? 0 : displays.front().id;
}

std::vector<CGDirectDisplayID> CGGetActiveDisplayList() {
    std::vector<CGDirectDisplayID> out;
    for (auto& d : WindowSystem::current()->displays()) out.push_back(d.id);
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
