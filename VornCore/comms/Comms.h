#pragma once
// Recognisers over a snapshot of Notification Center's Accessibility tree: its banners, their app
// names and close actions, and whether the full list is open. Pure.
#include "VornCore/comms/AXNode.h"
#include "VornCore/comms/CommsItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::Comms {

// Banners in pre-order; the walk does not descend into a banner.
std::vector<CommsItem> items(const AXNode& root);
std::optional<CommsItem> item(const AXNode& banner);
std::string appName(std::string_view description, std::string_view title, std::string_view body, bool stacked);
// "Name:Close\nTarget:…" displays as "Close"; a plain name as itself.
std::string actionName(std::string_view raw);
// The widget editor button shows only while the full list is open.
bool listIsOpen(const AXNode& root);

}  // namespace vorn::Comms
