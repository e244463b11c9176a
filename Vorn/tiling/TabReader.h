#pragma once
// Reads titles and walks a window's Accessibility tree for its tab buttons or the multiplexer's
// sidebar, and remembers whether the application timed out: after the first time-out every further
// read answers nothing at once instead of waiting out another one.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/desk/AXUIElement.h"

namespace vorn {

class TabReader {
public:
    // Deepest element tested by each search (the window is depth 0); their children are not searched.
    static constexpr int tableDepth = 8;
    static constexpr int tabGroupDepth = 12;

    bool timedOut = false;

    // The attribute as text; none when it fails, is not text, or the application timed out.
    std::optional<std::string> text(const AXUIElementRef& element, const std::string& attribute);
    std::vector<AXUIElementRef> children(const AXUIElementRef& element);
    // Depth first, children in order: the first element with the role, down to `maxDepth`.
    std::optional<AXUIElementRef> find(const AXUIElementRef& root, const std::string& role, int maxDepth);

    std::vector<std::pair<std::string, int>> cmuxWorkspaces(const AXUIElementRef& window);
    std::vector<AXUIElementRef> tabButtons(const AXUIElementRef& window);

private:
    bool copy(const AXUIElementRef& element, const std::string& attribute, CFValue& value);
    std::optional<AXUIElementRef> findFrom(const AXUIElementRef& element, const std::string& role, int depth,
                                           int maxDepth);
};

}  // namespace vorn
