#include "Platform/x11/SizeHints.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::x11 {
namespace {

// WM_SIZE_HINTS words: flags, 4 obsolete, min, max, increments, min aspect, max aspect, base, gravity.
std::vector<uint32_t> words(uint32_t flags, std::vector<std::pair<size_t, uint32_t>> fields) {
    std::vector<uint32_t> w(18, 0);
    w[0] = flags;
    for (auto [i, v] : fields) w[i] = v;
    return w;
}

constexpr uint32_t kMin = 16, kMax = 32, kInc = 64, kAspect = 128, kBase = 256;

TEST(SizeHints, FitsAWantedSizeAsARealClientTakesIt) {
    struct Case {
        const char* what;
        std::vector<uint32_t> property;
        CGSize wanted;
        CGSize taken;
    };
    const Case cases[] = {
        // xterm with the fixed font: 6×13 cells over a 4-pixel base, at least one cell.
        {"cell grid", words(kMin | kInc | kBase, {{5, 10}, {6, 17}, {9, 6}, {10, 13}, {15, 4}, {16, 4}}), {517, 856}, {514, 849}},
        {"cell grid, two monitors", words(kMin | kInc | kBase, {{5, 10}, {6, 17}, {9, 6}, {10, 13}, {15, 4}, {16, 4}}), {1050, 856}, {1048, 849}},
        {"no hints", words(0, {}), {517, 856}, {517, 856}},
        {"below the minimum", words(kMin, {{5, 300}, {6, 200}}), {100, 100}, {300, 200}},
        {"above the maximum", words(kMax, {{7, 400}, {8, 300}}), {900, 900}, {400, 300}},
        // Without a base size the minimum is the base of the grid.
        {"grid over the minimum", words(kMin | kInc, {{5, 10}, {6, 10}, {9, 20}, {10, 20}}), {105, 95}, {90, 90}},
        {"fixed size", words(kMin | kMax, {{5, 320}, {6, 240}, {7, 320}, {8, 240}}), {800, 600}, {320, 240}},
        {"aspect 2:1 too wide", words(kAspect, {{11, 2}, {12, 1}, {13, 2}, {14, 1}}), {900, 300}, {600, 300}},
        {"aspect 2:1 too tall", words(kAspect, {{11, 2}, {12, 1}, {13, 2}, {14, 1}}), {400, 300}, {400, 200}},
        {"flags say absent", words(0, {{5, 300}, {6, 200}}), {100, 100}, {100, 100}},
    };
    for (const Case& c : cases) {
        auto hints = SizeHints::fromWords(c.property.data(), c.property.size());
        EXPECT_EQ(hints.fit(c.wanted), c.taken) << c.what;
    }
}

TEST(SizeHints, KnowsAFixedWindowAndReadsShortOrEmptyPropertiesSafely) {
    auto fixed = words(kMin | kMax, {{5, 320}, {6, 240}, {7, 320}, {8, 240}});
    EXPECT_TRUE(SizeHints::fromWords(fixed.data(), fixed.size()).fixed());
    auto resizable = words(kMin | kMax, {{5, 320}, {6, 240}, {7, 640}, {8, 480}});
    EXPECT_FALSE(SizeHints::fromWords(resizable.data(), resizable.size()).fixed());

    // A property cut short keeps only the fields it holds; none at all means no constraints.
    auto cut = words(kMin | kMax | kBase, {{5, 50}, {6, 60}, {7, 70}, {8, 80}});
    auto hints = SizeHints::fromWords(cut.data(), 7);
    ASSERT_TRUE(hints.min);
    EXPECT_EQ(*hints.min, (CGSize{50, 60}));
    EXPECT_FALSE(hints.max);
    EXPECT_FALSE(hints.base);
    EXPECT_EQ(SizeHints::fromWords(nullptr, 0).fit({10, 10}), (CGSize{10, 10}));
    // Zero-sized increments never divide.
    auto zeroInc = words(kInc, {{9, 0}, {10, 0}});
    EXPECT_EQ(SizeHints::fromWords(zeroInc.data(), zeroInc.size()).fit({33, 44}), (CGSize{33, 44}));
}

}  // namespace
}  // namespace vorn::x11
