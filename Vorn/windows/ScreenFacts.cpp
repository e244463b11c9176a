/*
 * Reads each screen's name and display number, then asks CoreGraphics for the hardware details
 * behind that number. A screen without a usable number keeps only its name.
 */
#include "Vorn/windows/ScreenFacts.h"

#include "Platform/desk/CGDisplay.h"

namespace vorn::ScreenFacts {

DisplayFacts of(const NSScreen& screen) {
    DisplayFacts facts;
    facts.localizedName = screen.localizedName;
    auto number = screen.deviceDescription.find("NSScreenNumber");
    if (number == screen.deviceDescription.end()) return facts;
    auto value = number->second.integer();
    // A number that does not fit a display number counts as none.
    if (!value || *value < 0 || *value > int64_t(UINT32_MAX)) return facts;
    // The range check comes first because the cast would wrap: 4294967296 would become display 0.
    auto id = CGDirectDisplayID(*value);
    facts.displayNumber = id;
    facts.vendor = CGDisplayVendorNumber(id);
    facts.model = CGDisplayModelNumber(id);
    facts.serial = CGDisplaySerialNumber(id);
    facts.uuid = CGDisplayCreateUUIDFromDisplayID(id);
    facts.builtin = CGDisplayIsBuiltin(id);
    return facts;
}

// One result per screen in the same order, so callers can pair the two lists by index.
std::vector<DisplayFacts> of(const std::vector<NSScreen>& screens) {
    std::vector<DisplayFacts> out;
    out.reserve(screens.size());
    for (const NSScreen& screen : screens) out.push_back(of(screen));
    return out;
}

std::vector<DisplayFacts> current() { return of(NSScreen::screens()); }

}  // namespace vorn::ScreenFacts
