/*
 * Judges each banner id once and holds the banners that were filed. offer() and baseline() both
 * record ids as seen, while remove() and clear() touch only the filed list, so a removed banner is
 * not filed again when it is offered anew.
 */
#include "VornCore/comms/CommsQueue.h"

#include <algorithm>

namespace vorn {

CommsRoute CommsQueue::route(const std::string& app) const {
    auto it = routes.find(app);
    return it == routes.end() ? CommsRoute::pass : it->second;
}

CommsQueue::Decision CommsQueue::offer(const CommsItem& item, bool listOpen) {
    knownApps_.insert(item.app);
    // The id is recorded before the list and route are looked at, so a banner ignored for either
    // reason stays ignored even if its route changes later.
    if (!seen_.insert(item.id).second) return Decision::ignore();
    if (listOpen) return Decision::ignore();
    CommsRoute r = route(item.app);
    if (r == CommsRoute::pass) return Decision::ignore();
    // Inserting at the front keeps the newest first, and grouped() takes its order from that.
    items_.insert(items_.begin(), item);
    return Decision::file(item.dismissAction.has_value(), r == CommsRoute::mute);
}

std::vector<std::pair<std::string, std::vector<CommsItem>>> CommsQueue::grouped() const {
    std::vector<std::pair<std::string, std::vector<CommsItem>>> out;
    for (const CommsItem& item : items_) {
        // The linear search over a vector keeps groups in order of first appearance, which a map
        // would lose.
        auto group = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == item.app; });
        if (group == out.end()) out.push_back({item.app, {item}});
        else group->second.push_back(item);
    }
    return out;
}

void CommsQueue::remove(const std::string& id) {
    std::erase_if(items_, [&](const CommsItem& item) { return item.id == id; });
}

void CommsQueue::clear(const std::optional<std::string>& app) {
    if (!app) items_.clear();
    else std::erase_if(items_, [&](const CommsItem& item) { return item.app == *app; });
}

void CommsQueue::baseline(const std::vector<CommsItem>& items) {
    for (const CommsItem& item : items) {
        seen_.insert(item.id);
        knownApps_.insert(item.app);
    }
}

void CommsQueue::learn(const std::vector<std::string>& apps) { knownApps_.insert(apps.begin(), apps.end()); }

}  // namespace vorn
