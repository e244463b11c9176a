#pragma once
// What happens to an application's banners: filed and cleared, filed quietly and cleared, or left to
// Notification Center (the default).
#include <array>
#include <optional>
#include <string_view>

namespace vorn {

enum class CommsRoute { route, mute, pass };

inline constexpr std::array<CommsRoute, 3> allCommsRoutes = {CommsRoute::route, CommsRoute::mute, CommsRoute::pass};
std::string_view rawValue(CommsRoute route);
// Exactly "route", "mute" or "pass".
std::optional<CommsRoute> commsRouteFromRaw(std::string_view raw);

}  // namespace vorn
