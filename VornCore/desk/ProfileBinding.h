#pragma once
// Binding the leaves of a recalled profile to live windows by application. Candidates come in
// order of preference; each window binds at most once per recall. A leaf is matched first by bundle
// and application name, then by bundle alone, then by name alone; a leaf that matches nothing binds
// no window and its place in the rebuilt tree holds a placeholder that the restore drops.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/desk/TileProfile.h"
#include "VornCore/layout/DwindleTree.h"

namespace vorn {

class ProfileBinding {
public:
    struct Candidate {
        WindowID id = 0;
        std::optional<std::string> bundle;
        std::string app;
    };
    using Bindings = std::vector<std::optional<WindowID>>;

    // Former application names of the app's own tiles, mapped to the names they are managed under.
    static const std::map<std::string, std::string>& renamedWindows();
    // The first placeholder id minus one; placeholders never collide with window numbers in use.
    static constexpr uint32_t placeholderBase = 4000000000u;

    explicit ProfileBinding(std::vector<Candidate> candidates);

    // The first available candidate that matches the leaf, now taken; none when none matches.
    std::optional<WindowID> take(const TileProfile::Leaf& leaf);
    // The snapshot of a profile tree with bound windows (or placeholders) in its leaves; `bindings`
    // gets one entry per leaf visited, depth first (the order of capture's positions).
    std::optional<DwindleTree::Snapshot> toSnapshot(const TileProfile::Node* node, Bindings& bindings);

    // The windows at the profile's centre positions; the weights of its position keys. Positions
    // out of range, unbound ones and keys that are not decimal integers are skipped.
    static std::set<WindowID> centre(const std::vector<int64_t>& positions, const Bindings& bindings);
    static std::map<WindowID, double> weights(const std::map<std::string, double>& byPosition, const Bindings& bindings);
    // The bound windows of a bindings list.
    static std::set<WindowID> bound(const Bindings& bindings);

private:
    std::shared_ptr<const DwindleTree::Snapshot> node(const TileProfile::Node* node, Bindings& bindings, int depth);

    std::vector<Candidate> candidates_;
    std::set<WindowID> taken_;
    uint32_t placeholder_ = placeholderBase;
};

}  // namespace vorn
