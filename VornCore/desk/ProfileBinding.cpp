/*
 * Matches the leaves of a saved profile to candidate windows and rebuilds the tree around them.
 * toSnapshot walks the profile, take picks a window per leaf, and the bindings list records the
 * outcome by position. centre and weights then translate saved positions through that list, so it
 * must be filled first. taken_ lasts as long as the object, so several trees recalled through one
 * instance do not share a window.
 */
#include "VornCore/desk/ProfileBinding.h"

#include <cctype>
#include <charconv>

namespace vorn {

const std::map<std::string, std::string>& ProfileBinding::renamedWindows() {
    static const std::map<std::string, std::string> renamed = {{"VORN\u00B7ZADUD-ARID", "VORN\u00B7DERODADODE"}};
    return renamed;
}

ProfileBinding::ProfileBinding(std::vector<Candidate> candidates) : candidates_(std::move(candidates)) {}

std::optional<WindowID> ProfileBinding::take(const TileProfile::Leaf& leaf) {
    const auto& renamed = renamedWindows();
    auto r = renamed.find(leaf.app);
    const std::string& wanted = r == renamed.end() ? leaf.app : r->second;
    auto pass = [&](auto matches) -> std::optional<WindowID> {
        // Candidates are tried in the order given, so the preferred free one wins and is marked
        // taken at once.
        for (const auto& c : candidates_)
            if (!taken_.count(c.id) && matches(c)) {
                taken_.insert(c.id);
                return c.id;
            }
        return std::nullopt;
    };
    if (auto id = pass([&](const Candidate& c) { return c.bundle == leaf.bundle && c.app == wanted; })) return id;
    // Without this guard a leaf with no bundle would equal each candidate that has none, whatever
    // its name.
    if (leaf.bundle)
        if (auto id = pass([&](const Candidate& c) { return c.bundle == leaf.bundle; })) return id;
    return pass([&](const Candidate& c) { return c.app == wanted; });
}

std::shared_ptr<const DwindleTree::Snapshot> ProfileBinding::node(const TileProfile::Node* n, Bindings& bindings, int depth) {
    // Hand-edited profiles are not trusted: deeper nesting than a restore keeps is cut here too.
    if (!n || depth > DwindleTree::maxRestoreDepth) return nullptr;
    if (n->leaf) {
        auto id = take(*n->leaf);
        bindings.push_back(id);
        // Counts bound leaves too: if the first leaf binds and the second does not, the second
        // gets 4000000002.
        ++placeholder_;
        return std::make_shared<const DwindleTree::Snapshot>(id ? *id : placeholder_, n->ratio, n->preserved, nullptr,
                                                             nullptr);
    }
    // Separate statements fix the order: the first child must take its windows and add its
    // bindings before the second, or positions would shift.
    auto first = node(n->first.get(), bindings, depth + 1);
    auto second = node(n->second.get(), bindings, depth + 1);
    return std::make_shared<const DwindleTree::Snapshot>(std::nullopt, n->ratio, n->preserved, std::move(first),
                                                         std::move(second));
}

std::optional<DwindleTree::Snapshot> ProfileBinding::toSnapshot(const TileProfile::Node* n, Bindings& bindings) {
    auto root = node(n, bindings, 0);
    if (!root) return std::nullopt;
    return *root;
}

std::set<WindowID> ProfileBinding::centre(const std::vector<int64_t>& positions, const Bindings& bindings) {
    std::set<WindowID> out;
    // With bindings {10, none, 30}, positions 0, 1 and 5 give just window 10.
    for (int64_t p : positions)
        if (p >= 0 && p < int64_t(bindings.size()) && bindings[size_t(p)]) out.insert(*bindings[size_t(p)]);
    return out;
}

std::map<WindowID, double> ProfileBinding::weights(const std::map<std::string, double>& byPosition, const Bindings& bindings) {
    std::map<WindowID, double> out;
    for (const auto& [key, weight] : byPosition) {
        // A decimal integer, optionally signed, and nothing else.
        const char* begin = key.data();
        const char* end = key.data() + key.size();
        // from_chars accepts a minus but not a plus, so a leading plus is stepped over; "+2" then
        // reads as 2.
        if (begin != end && *begin == '+') ++begin;
        int64_t p = 0;
        auto [ptr, ec] = std::from_chars(begin, end, p);
        if (ec != std::errc() || ptr != end || begin == end) continue;
        if (p >= 0 && p < int64_t(bindings.size()) && bindings[size_t(p)]) out[*bindings[size_t(p)]] = weight;
    }
    return out;
}

std::set<WindowID> ProfileBinding::bound(const Bindings& bindings) {
    std::set<WindowID> out;
    for (const auto& b : bindings)
        if (b) out.insert(*b);
    return out;
}

}  // namespace vorn
