#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "VornCore/layout/DwindleTree.h"

namespace vorn {
namespace {

// Random sequences of every operation that changes a tree; after each step the layout must keep
// every window inside the tile area, never overlap two windows and never produce a non-finite value,
// and the insertion slots must match inserting into a copy.
TEST(DwindleTreeProperty, RandomEditsKeepFramesDisjointInsideAndFinite) {
    const Rect areas[] = {{0, 0, 1920, 1080}, {100, 50, 3440, 1440}, {0, 0, 800, 1280}, {0, 0, 30, 500}};
    const Gaps gapsList[] = {{10, 20}, Gaps::zero(), {6, 12}};
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        auto real = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
        auto anyId = [&] { return static_cast<WindowID>(1 + pick(16)); };

        DwindleTree t;
        std::size_t railCount = 0;
        for (int step = 0; step < 150; ++step) {
            switch (pick(13)) {
                case 0: case 1: case 2: t.insert(anyId(), pick(2) ? std::optional<WindowID>(anyId()) : std::nullopt); break;
                case 3: t.remove(anyId()); break;
                case 4: t.swap(anyId(), anyId()); break;
                case 5: t.adjustRatio(anyId(), real(-1, 1)); break;
                case 6: pick(2) ? t.toggleSplit(anyId()) : t.setSplit(anyId(), pick(2) == 1); break;
                case 7: case 8:
                    t.leafMinimums[anyId()] = {real(0, 1500), real(0, 900)};
                    t.resize(1 + pick(static_cast<int>(railCount) + 1), real(-2000, 2000));
                    break;
                case 9: t.insertFirst(anyId()); break;
                case 11: t.preserveSplit = pick(3) != 0; t.splitWidthMultiplier = real(0.5, 2); break;
                case 12: {
                    const auto kinds = allCases<DwindlePreset>();
                    std::vector<WindowID> ids = t.ids();
                    if (pick(2)) ids.push_back(anyId());
                    t.rebuildPreset(kinds[static_cast<std::size_t>(pick(4))], ids);
                    break;
                }
                case 10: {
                    std::set<WindowID> keep;
                    for (WindowID id : t.ids()) {
                        if (pick(5)) keep.insert(id);
                    }
                    t.restore(t.snapshot(), keep);
                    break;
                }
            }
            const Rect area = areas[pick(4)];
            const Gaps gaps = gapsList[pick(3)];
            const Arrangement arr = t.arrange(area, gaps);
            railCount = arr.rails.size();
            ASSERT_EQ(arr.frames.size(), static_cast<std::size_t>(t.count())) << "seed " << seed;
            const Rect& tile = arr.tileArea;
            if (step % 10 == 0) {
                // The slots are exactly what inserting into a copy would give.
                const WindowID newcomer = pick(4) ? 99 : anyId();
                FrameMap expected;
                for (WindowID w : t.ids()) {
                    DwindleTree trial = t.copy();
                    trial.insert(newcomer, w);
                    expected[w] = trial.arrange(area, gaps).frames.at(newcomer);
                }
                ASSERT_EQ(t.slotsIfInserted(newcomer, area, gaps), expected) << "seed " << seed << " step " << step;
            }
            for (auto it = arr.frames.begin(); it != arr.frames.end(); ++it) {
                const Rect& f = it->second;
                ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.w) && std::isfinite(f.h));
                ASSERT_GE(f.w, 0);
                ASSERT_GE(f.h, 0);
                // A tile squeezed below twice the inner gap keeps a frame of zero size that the
                // gap may push past the tile area's edge, but never past the area's.
                const Rect& bound = f.w > 0 && f.h > 0 ? tile : area;
                ASSERT_GE(f.x, bound.minX() - 1e-9) << "seed " << seed << " step " << step;
                ASSERT_GE(f.y, bound.minY() - 1e-9) << "seed " << seed << " step " << step;
                ASSERT_LE(f.maxX(), bound.maxX() + 1e-9) << "seed " << seed << " step " << step;
                ASSERT_LE(f.maxY(), bound.maxY() + 1e-9) << "seed " << seed << " step " << step;
                for (auto jt = std::next(it); jt != arr.frames.end(); ++jt) {
                    ASSERT_FALSE(f.inset(1e-9).intersects(jt->second))
                        << "seed " << seed << " step " << step << ": " << it->first << " and " << jt->first;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorn
