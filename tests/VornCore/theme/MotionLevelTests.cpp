/*
 * Checks how a motion level is read from text and when each level lets the animation settle.
 * `parseMotionLevel` takes short forms in either case, whereas `fromRaw` takes the exact raw
 * values that `rawValue` writes.
 */
#include <gtest/gtest.h>

#include "VornCore/theme/MotionLevel.h"

namespace vorn {
namespace {

TEST(MotionLevel, ParseIgnoresCaseButTrimsNothing) {
    const std::pair<const char*, std::optional<MotionLevel>> cases[] = {
        {"low", MotionLevel::low},       {"LO", MotionLevel::low},      {"medium", MotionLevel::medium},
        {"MID", MotionLevel::medium},    {"Med", MotionLevel::medium},  {"high", MotionLevel::high},
        {"Hi", MotionLevel::high},       {" low", std::nullopt},        {"low ", std::nullopt},
        {"", std::nullopt},              {"mediu", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseMotionLevel(text), expected) << text;
    EXPECT_EQ(fromRaw<MotionLevel>("medium"), MotionLevel::medium);
    // "med" parses above but is no raw value, so the lenient names do not leak into the strict
    // lookup.
    EXPECT_EQ(fromRaw<MotionLevel>("med"), std::nullopt);
    ASSERT_EQ(allCases<MotionLevel>().size(), 3u);
    for (auto level : allCases<MotionLevel>()) EXPECT_EQ(fromRaw<MotionLevel>(rawValue(level)), level);
}

// The limit itself counts as settled: for medium, 9.99 is too early and 10 is enough. Low settles
// at 0 already, and high has no limit, so even 1e9 leaves it moving.
TEST(MotionLevel, SettleRule) {
    EXPECT_FALSE(shouldSettle(MotionLevel::medium, 9.99));
    EXPECT_TRUE(shouldSettle(MotionLevel::medium, 10));
    EXPECT_TRUE(shouldSettle(MotionLevel::low, 0));
    EXPECT_TRUE(shouldSettle(MotionLevel::low, 9.99));
    EXPECT_FALSE(shouldSettle(MotionLevel::high, 1e9));
    EXPECT_EQ(settleAfter(MotionLevel::high), std::nullopt);
    EXPECT_EQ(title(MotionLevel::medium), "Medium \u2014 animates ~10 s after a change, then settles");
}

}  // namespace
}  // namespace vorn
