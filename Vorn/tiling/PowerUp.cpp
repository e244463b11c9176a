// The chrome's power-up: every display's rails and handles light up from the top-left corner of the
// visible frame, and the desk is laid out when the wave has passed.
#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {
namespace {

constexpr double kStartIn = 0.05;
constexpr double kLayoutAfter = 0.9;

}  // namespace

void DeskCore::powerUp(const std::string& reason) {
    if (Theme::cassette) return;
    const double t = loop_.now() + kStartIn;
    for (const auto& key : displayOrder) {
        auto it = displays.find(key);
        if (it == displays.end()) continue;
        const CGPoint origin{it->second->visible.minX(), it->second->visible.minY()};
        it->second->rails().powerUp(origin, t);
        it->second->handles().powerUp(origin, t);
    }
    std::weak_ptr<DeskCore> weak = weakCore();
    loop_.after(kLayoutAfter, [weak] {
        if (auto self = weak.lock()) self->applyLayout(true);
    });
    std::string line = "power-up (" + reason + ")";
    if (NSWorkspace::shared().accessibilityDisplayShouldReduceMotion()) line += " — Reduce Motion, lit without the wave";
    Log::info(line);
}

}  // namespace vorn
