// Binding a profile's leaves to live windows by application, the positions of centre members and
// weights, the capture of a tree with unmanaged leaves, and the structure signature.
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/desk/ProfileBinding.h"
#include "VornCore/desk/ProfileCapture.h"

namespace vorn {
namespace {

using Leaf = TileProfile::Leaf;
using Node = TileProfile::Node;

// Builds a node that holds an application; split below builds one that holds two children and no
// leaf.
std::shared_ptr<Node> leaf(std::optional<std::string> bundle, std::string app, double ratio = 1.0) {
    auto n = std::make_shared<Node>();
    n->leaf = Leaf{std::move(bundle), std::move(app), std::nullopt};
    n->ratio = ratio;
    return n;
}
std::shared_ptr<Node> split(std::shared_ptr<Node> a, std::shared_ptr<Node> b, double ratio = 1.0) {
    auto n = std::make_shared<Node>();
    n->first = std::move(a);
    n->second = std::move(b);
    n->ratio = ratio;
    return n;
}

// The cases share one binding and run in order, because each take uses up a window. The first
// com.a leaf takes window 1, the second falls back to window 2 by bundle alone, and the third
// finds nothing. The Tool leaf likewise takes 3 first, where both bundles are absent, then 4 by
// name. Reordering the cases changes the expected numbers.
TEST(ProfileRecallBinding, TakeTriesBundleAndNameThenBundleThenName) {
    struct Case {
        const char* name;
        Leaf leaf;
        std::optional<WindowID> want;
    };
    // Candidate order is preference order; each window binds once.
    const std::vector<ProfileBinding::Candidate> candidates = {
        {1, "com.a", "Alpha"}, {2, "com.a", "Alpha Beta"}, {3, std::nullopt, "Tool"}, {4, "com.x", "Tool"},
        {5, std::nullopt, "VORN\u00B7DERODADODE"}, {6, "com.exempt", "Keys"}};
    const Case cases[] = {
        {"bundle and name", {"com.a", "Alpha", {}}, 1},
        {"bundle alone once the exact match is taken (renamed app)", {"com.a", "Alpha", {}}, 2},
        {"nothing left of that bundle or name", {"com.a", "Alpha", {}}, std::nullopt},
        {"no bundle: both absent count as equal", {std::nullopt, "Tool", {}}, 3},
        {"no bundle: name alone, whatever the bundle", {std::nullopt, "Tool", {}}, 4},
        {"the former name of the agent tile", {std::nullopt, "VORN\u00B7ZADUD-ARID", {}}, 5},
        {"a title plays no part", {"com.exempt", "Keys", "ignored"}, 6},
    };
    ProfileBinding binding(candidates);
    for (const auto& c : cases) EXPECT_EQ(binding.take(c.leaf), c.want) << c.name;
}

TEST(ProfileRecallBinding, SnapshotBindsDepthFirstAndPlaceholdersFillTheGaps) {
    // Windows 10 and 11 look the same to the binding, so the order of the leaves alone decides
    // which leaf gets which.
    ProfileBinding binding({{10, "com.a", "A"}, {11, "com.a", "A"}, {12, "com.b", "B"}});
    // ((A, Missing), (A, B)): the first A leaf gets the first A candidate.
    auto tree = split(split(leaf("com.a", "A", 0.7), leaf("com.m", "Missing")), split(leaf("com.a", "A"), leaf("com.b", "B")), 1.2);
    // Filled by toSnapshot with one entry per leaf, depth first, and an empty entry for a leaf
    // without a window. The gap keeps later positions in step: centre and weights look windows up
    // by this index.
    ProfileBinding::Bindings bindings;
    auto snapshot = binding.toSnapshot(tree.get(), bindings);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(bindings, (ProfileBinding::Bindings{10, std::nullopt, 11, 12}));
    EXPECT_EQ(snapshot->ratio, 1.2);
    EXPECT_EQ(snapshot->first->first->id, std::optional<WindowID>(10));
    EXPECT_EQ(snapshot->first->first->ratio, 0.7);
    EXPECT_EQ(snapshot->first->second->id, std::optional<WindowID>(ProfileBinding::placeholderBase + 2));
    EXPECT_EQ(ProfileBinding::bound(bindings), (std::set<WindowID>{10, 11, 12}));
    // Positions: in range and bound count; weights keys must be decimal integers.
    EXPECT_EQ(ProfileBinding::centre({0, 1, 3, 4, -1}, bindings), (std::set<WindowID>{10, 12}));
    // Position 0 is window 10 and +2 is read as position 2, window 11. The rest drop out: 1 is the
    // unbound leaf, x is no number, and 9 and -1 are out of range.
    EXPECT_EQ(ProfileBinding::weights({{"0", 1.5}, {"1", 2.0}, {"+2", 0.5}, {"x", 3.0}, {"9", 1.0}, {"-1", 2.0}}, bindings),
              (std::map<WindowID, double>{{10, 1.5}, {11, 0.5}}));
    EXPECT_FALSE(binding.toSnapshot(nullptr, bindings));
}

TEST(ProfileCaptureCore, LeavesOfUnmanagedWindowsDropAndTheSplitCollapses) {
    auto s = [](std::optional<WindowID> id, double ratio, std::shared_ptr<const DwindleTree::Snapshot> a = nullptr,
                std::shared_ptr<const DwindleTree::Snapshot> b = nullptr) {
        return std::make_shared<const DwindleTree::Snapshot>(id, ratio, std::nullopt, a, b);
    };
    // (1, (2 unmanaged, 3)): the inner split loses a side and becomes leaf 3 with its own ratio.
    auto root = s(std::nullopt, 0.8, s(1, 1.0), s(std::nullopt, 0.6, s(2, 1.0), s(3, 1.4)));
    // An empty answer marks a window as unmanaged. Window 1 gets no bundle, which the signature
    // below writes as a dash.
    auto leafOf = [](WindowID id) -> std::optional<Leaf> {
        if (id == 2) return std::nullopt;
        return Leaf{id == 1 ? std::optional<std::string>() : std::optional<std::string>("com.c"), "App" + std::to_string(id), {}};
    };
    // With window 2 gone, the inner split's 0.6 goes as well, and leaf 3 moves up with its own
    // 1.4. A tree with no managed leaf at all gives a null node.
    auto node = ProfileCapture::profileNode(root.get(), leafOf);
    ASSERT_TRUE(node && node->first && node->second);
    EXPECT_EQ(node->second->leaf->app, "App3");
    EXPECT_EQ(node->second->ratio, 1.4);
    EXPECT_EQ(ProfileCapture::profileNode(s(2, 1.0).get(), leafOf), nullptr);

    // Each space with a tree gives one line: display, space index, layout, then its leaves as
    // bundle and application. B is filled first but A is listed first. B's space 0 has no tree and
    // gives no line, yet the other space keeps index 1.
    TileProfile profile;
    profile.displays["B"].spaces.resize(2);
    profile.displays["B"].spaces[1].tree = node;
    profile.displays["B"].spaces[1].layout = "masterCenter";
    profile.displays["A"].spaces.resize(1);
    profile.displays["A"].spaces[0].tree = leaf("com.z", "Zed");
    EXPECT_EQ(ProfileCapture::structureSignature(profile),
              (std::vector<std::string>{"A/0/dwindle:com.z|Zed", "B/1/masterCenter:-|App1,com.c|App3"}));
}

// Window ids become positions in the given list, since ids do not outlast the windows: 9 is stored
// as 2, and 7 as the weight key "0". Window 42 is not in the list and is dropped, as is the weight
// that is not a number. A left fraction that is not a number falls back to 0.225.
TEST(ProfileCaptureCore, MasterByPositionKeepsOnlyFiniteNumbers) {
    const double nan = std::nan("");
    auto m = ProfileCapture::master({7, 8, 9}, {nan, 0.3, {9, 42}, {{7, 1.5}, {8, nan}, {42, 2.0}}, true, "1 | 1 | 1"});
    EXPECT_EQ(m.leftFrac, 0.225);
    EXPECT_EQ(m.rightFrac, 0.3);
    EXPECT_EQ(m.centre, (std::vector<int64_t>{2}));
    EXPECT_EQ(m.weights, (std::map<std::string, double>{{"0", 1.5}}));
    EXPECT_TRUE(m.stacked);
    EXPECT_EQ(m.shape, std::optional<std::string>("1 | 1 | 1"));
}

}  // namespace
}  // namespace vorn
