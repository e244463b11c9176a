/*
 * Walks an application's Accessibility tree by role and collects tab buttons or sidebar entries.
 * All attribute reads go through copy, which sets timedOut; the loops test it after each step and
 * hand back what they had gathered until then. Nothing here clears the flag, so a reader that has
 * timed out stays silent until its owner resets or replaces it.
 */
#include "Vorn/tiling/TabReader.h"

#include "Platform/desk/CFValue.h"
#include "Vorn/windows/AX.h"
#include "VornCore/layout/CmuxSidebar.h"
#include "VornCore/layout/TabStrip.h"

namespace vorn {

bool TabReader::copy(const AXUIElementRef& element, const std::string& attribute, CFValue& value) {
    if (timedOut || !element) return false;
    AXError error = AXUIElementCopyAttributeValue(element, attribute, &value);
    // Other errors, such as a missing attribute, fail this one read and leave the reader usable.
    if (error == kAXErrorCannotComplete) timedOut = true;
    return error == kAXErrorSuccess;
}

std::optional<std::string> TabReader::text(const AXUIElementRef& element, const std::string& attribute) {
    CFValue value;
    // The type is tested before the string is taken, since an attribute may hold a value of
    // another kind.
    if (!copy(element, attribute, value) || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
    return *value.string();
}

std::vector<AXUIElementRef> TabReader::children(const AXUIElementRef& element) {
    CFValue value;
    if (!copy(element, "AXChildren", value)) return {};
    return AX::elementsIn(value);
}

std::optional<AXUIElementRef> TabReader::findFrom(const AXUIElementRef& element, const std::string& role, int depth,
                                                  int maxDepth) {
    // The element is tested before the depth limit, so one at exactly maxDepth can still match
    // while its children are not fetched.
    if (text(element, "AXRole") == role) return element;
    if (depth >= maxDepth || timedOut) return std::nullopt;
    for (const auto& child : children(element)) {
        if (auto found = findFrom(child, role, depth + 1, maxDepth)) return found;
        if (timedOut) break;
    }
    return std::nullopt;
}

std::optional<AXUIElementRef> TabReader::find(const AXUIElementRef& root, const std::string& role, int maxDepth) {
    return findFrom(root, role, 0, maxDepth);
}

std::vector<std::pair<std::string, int>> TabReader::cmuxWorkspaces(const AXUIElementRef& window) {
    std::vector<std::pair<std::string, int>> out;
    auto table = find(window, "AXTable", tableDepth);
    if (!table) return out;
    for (const auto& row : children(*table)) {
        for (const auto& cell : children(row)) {
            auto description = text(cell, "AXDescription");
            if (!description) continue;
            // The first cell whose description parses stands for its row, so a row gives at most
            // one entry; rows without such a cell are passed over.
            if (auto entry = CmuxSidebar::parse(*description)) {
                out.emplace_back(entry->name, entry->index);
                break;
            }
        }
        if (timedOut) break;
    }
    return out;
}

std::vector<AXUIElementRef> TabReader::tabButtons(const AXUIElementRef& window) {
    std::vector<AXUIElementRef> out;
    auto group = find(window, "AXTabGroup", tabGroupDepth);
    if (!group) return out;
    for (const auto& child : children(*group)) {
        auto role = text(child, "AXRole");
        auto subrole = text(child, "AXSubrole");
        // Role or subrole may be none when a read failed, and isTab is asked with whatever was
        // read.
        if (TabStrip::isTab(role, subrole)) out.push_back(child);
        if (timedOut) break;
    }
    return out;
}

}  // namespace vorn
