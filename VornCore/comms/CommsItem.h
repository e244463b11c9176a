#pragma once
// One Notification Center banner as the comms queue files it.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

struct CommsItem {
    std::string id;  // the banner's "AXIdentifier", never empty
    std::string app;
    std::string title;
    std::string body;
    bool stacked = false;
    std::int64_t ref = 0;  // where the banner's element lies in the snapshot's element list
    std::optional<std::string> dismissAction;  // raw name of the action that closes the banner
    bool operator==(const CommsItem&) const = default;
};

}  // namespace vorn
