/*
 * Checks that a saved DwindleTree survives the trip through JSON, and that damaged or outdated
 * snapshots still restore to a usable layout. Two builders make snapshot values by hand, so the
 * tests can feed restore() odd shapes such as a split with a missing child. Data runs from the
 * tree through snapshot() and encodeSnapshot(), then back through decodeSnapshot() and restore()
 * with the set of windows to keep. Decoding judges keys and types, while ratios out of range,
 * repeated windows and missing children are settled by restore().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "VornCore/layout/DwindleSnapshotCoding.h"
#include "VornCore/layout/DwindleTree.h"

namespace vorn {
namespace {

using Snapshot = DwindleTree::Snapshot;
using nlohmann::json;

constexpr WindowID a = 1, b = 2, c = 3, d = 4;

// A ratio of 1.0 is also what a live tree saves for a window, and the comparison with leaf(a)
// further down relies on that.
std::shared_ptr<const Snapshot> leaf(WindowID id, double ratio = 1.0) {
    return std::make_shared<const Snapshot>(id, ratio, std::nullopt, nullptr, nullptr);
}

// An empty preserved value matches a split that has not been laid out yet. Either child may be
// null to imitate a damaged save.
std::shared_ptr<const Snapshot> split(std::shared_ptr<const Snapshot> first, std::shared_ptr<const Snapshot> second,
                                      double ratio = 1.0, std::optional<bool> preserved = std::nullopt) {
    return std::make_shared<const Snapshot>(std::nullopt, ratio, preserved, std::move(first), std::move(second));
}

void expectSaneFrames(const Arrangement& arr) {
    for (const auto& [id, f] : arr.frames) {
        // Finiteness needs its own check, because an infinite width would pass the
        // greater-than-zero tests.
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.w) && std::isfinite(f.h)) << id;
        EXPECT_GT(f.w, 0) << id;
        EXPECT_GT(f.h, 0) << id;
    }
}

TEST(DwindleSnapshot, RoundTripsThroughJsonAndRestoresTheSameLayout) {
    DwindleTree t;
    // An insert without a neighbour splits the last leaf, giving a | (b | (c | d)). The two
    // adjustments therefore reach different splits: the root goes to 1.3 and the c-d split to
    // 0.75.
    for (WindowID id : {a, b, c, d}) t.insert(id);
    t.adjustRatio(a, 0.3);
    t.adjustRatio(c, -0.25);
    const Rect area{0, 0, 1920, 1080};
    const Gaps gaps{8, 16};
    // Laying out also stores the orientation of the splits, so it has to run before the snapshot
    // is taken for those flags to be saved.
    const Arrangement before = t.arrange(area, gaps);

    const json j = encodeSnapshot(*t.snapshot());
    const auto decoded = decodeSnapshot(json::parse(j.dump()));
    ASSERT_TRUE(decoded) << decoded.error();
    // The decoded nodes are separate allocations, so this holds only if children are compared by
    // value and not by pointer.
    EXPECT_EQ(*decoded, *t.snapshot());

    DwindleTree restored;
    restored.restore(*decoded, {a, b, c, d});
    EXPECT_EQ(restored.arrange(area, gaps), before);
}

TEST(DwindleSnapshot, WritesOnlyPresentKeys) {
    DwindleTree t;
    t.insert(a);
    EXPECT_EQ(encodeSnapshot(*t.snapshot()), json::parse(R"({"id":1,"ratio":1.0})"));
    t.insert(b);
    // No layout has run since b came in, so the new split has no orientation to save yet.
    const json fresh = encodeSnapshot(*t.snapshot());
    EXPECT_FALSE(fresh.contains("preserved"));
    EXPECT_FALSE(fresh.contains("id"));
    t.arrange({0, 0, 1000, 800}, Gaps::zero());
    EXPECT_EQ(encodeSnapshot(*t.snapshot()),
              json::parse(R"({"ratio":1.0,"preserved":false,"first":{"id":1,"ratio":1.0},"second":{"id":2,"ratio":1.0}})"));
    // The explicit flag is not saved: a forced split comes back as a remembered one.
    t.setSplit(b, true);
    DwindleTree back;
    back.restore(t.snapshot(), {a, b});
    // A height of 300 is too low for a remembered top/bottom split, so the restored tree goes side
    // by side, while the forced split in t stays stacked.
    EXPECT_FALSE(back.arrange({0, 0, 2000, 300}, Gaps::zero()).rails[0].isHorizontal());
    EXPECT_TRUE(t.arrange({0, 0, 2000, 300}, Gaps::zero()).rails[0].isHorizontal());
}

// The text must be well-formed JSON, since json::parse runs before the decoder and throws on a
// syntax error.
struct DecodeCase {
    const char* text;
    bool ok;
};

TEST(DwindleSnapshot, ReadingChecksEveryKnownKey) {
    // The largest accepted id, 4294967295, is the 32-bit unsigned maximum; one more is refused
    // instead of wrapping to 0. A whole number written as 7.0 passes, but 7.5 would lose its
    // fraction.
    const DecodeCase cases[] = {
        {R"({"id":7,"ratio":1})", true},
        {R"({"id":7,"ratio":1,"colour":"red"})", true},  // unknown keys are ignored
        {R"({"id":null,"ratio":1,"preserved":null,"first":null})", true},  // null counts as absent
        {R"({"id":4294967295,"ratio":0.5})", true},
        {R"({"id":7.0,"ratio":1})", true},
        {R"({"id":7})", false},                 // no ratio
        {R"({"id":7,"ratio":null})", false},
        {R"({"id":7,"ratio":"1"})", false},
        {R"({"id":-1,"ratio":1})", false},
        {R"({"id":4294967296,"ratio":1})", false},
        {R"({"id":7.5,"ratio":1})", false},
        {R"({"id":"7","ratio":1})", false},
        {R"({"ratio":1,"preserved":1})", false},
        {R"({"ratio":1,"first":[]})", false},
        {R"({"ratio":1,"first":{"id":1,"ratio":1},"second":{"id":2}})", false},  // nested failure
        {R"([1,2])", false},
    };
    for (const auto& k : cases) {
        const auto r = decodeSnapshot(json::parse(k.text));
        EXPECT_EQ(r.has_value(), k.ok) << k.text;
        if (!r) {
            EXPECT_FALSE(r.error().empty());
        }
    }
}

TEST(DwindleSnapshot, RestoreDropsWindowsNotKeptAndFoldsTheirSiblings) {
    // a | (b over c), root ratio 1.4, keeping a and c: c takes b's parent's place.
    const auto saved = split(leaf(a), split(leaf(b), leaf(c), 1.0, true), 1.4, false);
    DwindleTree t;
    // Window d may be kept but was not saved, and restoring does not add it. The inner split's
    // ratio and flag go away with it, while the root keeps its own.
    t.restore(*saved, {a, c, d});
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, c}));
    EXPECT_DOUBLE_EQ(t.snapshot()->ratio, 1.4);
    EXPECT_EQ(t.snapshot()->preserved, false);

    // A split saved with one child is replaced by that child; a childless split vanishes.
    t.restore(*split(split(leaf(a), nullptr), split(nullptr, nullptr)), {a});
    EXPECT_EQ(*t.snapshot(), *leaf(a));

    t.restore(std::nullopt, {a});
    EXPECT_TRUE(t.isEmpty());
    t.restore(*split(leaf(a), leaf(b)), {});
    EXPECT_TRUE(t.isEmpty());
}

TEST(DwindleSnapshot, DamagedRatiosAreBroughtIntoRange) {
    // NaN compares false with both limits, so a plain clamp would let it through. The other values
    // lie on either side of 0.1 to 1.9.
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(), -3, 0, 2, 1e300, 0.01};
    for (double r : bad) {
        DwindleTree t;
        t.restore(*split(leaf(a), split(leaf(b), leaf(c), r), r), {a, b, c});
        const double kept = t.snapshot()->ratio;
        EXPECT_TRUE(kept >= 0.1 && kept <= 1.9) << r;
        const Arrangement arr = t.arrange({0, 0, 1920, 1080}, {10, 20});
        ASSERT_EQ(arr.frames.size(), 3u) << r;
        expectSaneFrames(arr);
    }
}

TEST(DwindleSnapshot, RepeatedWindowsAreKeptOnce) {
    DwindleTree t;
    // The second a is dropped and its sibling c moves up, leaving (a | b) | c.
    t.restore(*split(split(leaf(a), leaf(b)), split(leaf(a), leaf(c))), {a, b, c});
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, b, c}));
    const Arrangement arr = t.arrange({0, 0, 1920, 1080}, {10, 20});
    EXPECT_EQ(arr.frames.size(), 3u);
    expectSaneFrames(arr);
}

TEST(DwindleSnapshot, NestingDepthIsBounded) {
    // A chain far deeper than any real desk: each level holds one window and the rest.
    const int depth = 5000;
    json j = {{"id", depth}, {"ratio", 1.0}};
    auto chain = leaf(static_cast<WindowID>(depth));
    // Built from the innermost level outwards, so window 1 ends up at the top. The new value is
    // complete before it is assigned, which makes moving j into its own replacement valid.
    for (int i = depth - 1; i >= 1; --i) {
        j = {{"ratio", 1.0}, {"first", {{"id", i}, {"ratio", 1.0}}}, {"second", std::move(j)}};
        chain = split(leaf(static_cast<WindowID>(i)), chain);
    }
    std::set<WindowID> all;
    for (int i = 1; i <= depth; ++i) all.insert(static_cast<WindowID>(i));

    const auto decoded = decodeSnapshot(j);
    ASSERT_TRUE(decoded) << decoded.error();
    DwindleTree fromJson;
    fromJson.restore(*decoded, all);
    // With one window per level, the number of windows left also shows how deep the restored tree
    // goes.
    EXPECT_LE(fromJson.count(), DwindleTree::maxRestoreDepth);
    EXPECT_GT(fromJson.count(), 1);

    DwindleTree fromValue;
    fromValue.restore(*chain, all);
    EXPECT_LE(fromValue.count(), DwindleTree::maxRestoreDepth);
    EXPECT_EQ(fromValue.ids(), fromJson.ids());
}

}  // namespace
}  // namespace vorn
