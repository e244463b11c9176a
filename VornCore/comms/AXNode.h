#pragma once
// A value snapshot of one Accessibility element of Notification Center, with its children.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct AXNode {
    std::string role = "?";  // "AXRole"; "?" when unreadable
    std::optional<std::string> subrole;
    std::optional<std::string> identifier;
    std::optional<std::string> description;
    std::optional<std::string> value;  // "AXValue" when it is a string
    std::vector<std::string> actions;  // raw action names, as the platform reports them
    std::vector<AXNode> children;
    std::int64_t ref = 0;  // pre-order index of the element in the snapshot's element list (root 0)
    bool operator==(const AXNode&) const = default;
};

}  // namespace vorn
