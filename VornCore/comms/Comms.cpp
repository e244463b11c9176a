/*
 * Finds the banners in an Accessibility snapshot and turns them into queue items. items() walks
 * the tree and hands each banner to item(), which reads title and body from the direct children
 * and derives the app name and close action from the description and raw action names.
 * listIsOpen() is a separate search of the whole tree.
 */
#include "VornCore/comms/Comms.h"

namespace vorn::Comms {
namespace {

bool isBannerSubrole(const std::optional<std::string>& subrole) {
    return subrole && (*subrole == "AXNotificationCenterBanner" || *subrole == "AXNotificationCenterBannerStack" ||
                       *subrole == "AXNotificationCenterAlert");
}

void walk(const AXNode& node, std::vector<CommsItem>& out) {
    if (isBannerSubrole(node.subrole)) {
        // A banner that item() turns down is left out, and its children are not searched either.
        if (auto found = item(node)) out.push_back(std::move(*found));
        return;
    }
    for (const AXNode& child : node.children) walk(child, out);
}

// The value of the first direct child with the identifier; "" when it has none.
std::string childValue(const AXNode& node, std::string_view identifier) {
    // The first match decides: if it has no value the result is "", even when a later child has
    // one.
    for (const AXNode& child : node.children)
        if (child.identifier && *child.identifier == identifier) return child.value.value_or("");
    return "";
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool anyIdentifier(const AXNode& node, std::string_view identifier) {
    if (node.identifier && *node.identifier == identifier) return true;
    for (const AXNode& child : node.children)
        if (anyIdentifier(child, identifier)) return true;
    return false;
}

}  // namespace

std::vector<CommsItem> items(const AXNode& root) {
    std::vector<CommsItem> out;
    walk(root, out);
    return out;
}

std::optional<CommsItem> item(const AXNode& banner) {
    // The queue recognises banners by this id, so one without it cannot become an item.
    if (!banner.identifier || banner.identifier->empty()) return std::nullopt;
    CommsItem out;
    out.title = childValue(banner, "title");
    out.body = childValue(banner, "body");
    out.stacked = banner.subrole && *banner.subrole == "AXNotificationCenterBannerStack";
    out.app = appName(banner.description.value_or(""), out.title, out.body, out.stacked);
    // A stack closes through "Clear All", a single banner through "Close". Without a match
    // dismissAction stays empty.
    const std::string_view wanted = out.stacked ? "Clear All" : "Close";
    for (const std::string& raw : banner.actions) {
        if (actionName(raw) == wanted) {
            // The raw name is stored, not the display name it was matched by.
            out.dismissAction = raw;
            break;
        }
    }
    out.id = *banner.identifier;
    out.ref = banner.ref;
    return out;
}

std::string appName(std::string_view description, std::string_view title, std::string_view body, bool stacked) {
    std::string_view d = description;
    // The suffix ", stacked" is 9 bytes long.
    if (stacked && endsWith(d, ", stacked")) d.remove_suffix(9);
    if (!title.empty()) {
        // Matching the known title and body from the end keeps commas in the app name: "A, B,
        // Hello, Hi" with title "Hello" and body "Hi" gives "A, B".
        std::string ending = ", " + std::string(title) + ", " + std::string(body);
        if (endsWith(d, ending)) return std::string(d.substr(0, d.size() - ending.size()));
    }
    // Otherwise the name is the text before the first ", ", or the whole description when there is
    // none.
    std::size_t comma = d.find(", ");
    return std::string(comma == std::string_view::npos ? d : d.substr(0, comma));
}

std::string actionName(std::string_view raw) {
    if (raw.substr(0, 5) != "Name:") return std::string(raw);
    std::string_view rest = raw.substr(5);
    return std::string(rest.substr(0, rest.find('\n')));
}

bool listIsOpen(const AXNode& root) { return anyIdentifier(root, "widget-editor-button"); }

}  // namespace vorn::Comms
