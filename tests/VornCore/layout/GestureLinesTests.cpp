/*
 * Checks the text lines and event masks of the gesture probe. A gesture becomes one line whose
 * fields depend on its kind, leftover numeric fields go into a separate raw line, and counters are
 * joined into a closing summary. The functions return plain values, so no live events are needed.
 */
#include <gtest/gtest.h>

#include "VornCore/layout/GestureLines.h"

namespace vorn {
namespace {

using GestureLines::Field;

TEST(GestureProbeLines, KindNamesAndMasks) {
    EXPECT_EQ(GestureLines::kindName(31), "swipe");
    EXPECT_EQ(GestureLines::kindName(18), "rotate");
    EXPECT_EQ(GestureLines::kindName(38), "type38");
    EXPECT_EQ(GestureLines::kindName(7), "type7");
    // One bit stands for one type number: this value sets bits 18 to 20 and 29 to 34.
    EXPECT_EQ(GestureLines::monitorMask(), 0x7E01C0000ull);
    EXPECT_EQ(GestureLines::tapMask(), 0x7E01C0000ull | (1ull << 38));
}

TEST(GestureProbeLines, EventLinesCarryDeltasAndTouchesForTheirKinds) {
    GestureLines::Gesture swipe{31, -1.5, 0.25, 4, {1, 2, 4}, 77};
    EXPECT_EQ(GestureLines::line("monitor", swipe), "monitor swipe dx=-1.50 dy=0.25 phase=4 touches=3 window=77");
    GestureLines::Gesture end{20, 0, 0, 8, {8, 8}, 5};
    EXPECT_EQ(GestureLines::line("tap", end), "tap endGesture dx=0.00 dy=0.00 phase=8 window=5");
    GestureLines::Gesture magnify{30, 3, 3, 1, {1}, 0};
    // Deltas are given but not printed, because a magnify line leaves them out.
    EXPECT_EQ(GestureLines::line("tap", magnify), "tap magnify window=0");
    EXPECT_EQ(GestureLines::down(swipe), 3);
    EXPECT_EQ(GestureLines::down(end), 0) << "ended touches are not down";
    // As text, "16" sorts before "2".
    EXPECT_EQ(GestureLines::fingersLine(0, 2, {4, 16, 2}), "fingers 0→2 phases=16,2,4") << "sorted as texts";
}

// Fields 101 and 107 alone do not earn a line, but 101 is printed once another field does. Zero
// values are left out, and a nonzero integer wins over the decimal, so 7 is shown and 9.5 is not.
TEST(GestureProbeLines, RawLinesSkipTheUsualFields) {
    struct Case {
        std::vector<Field> fields;
        std::optional<std::string> line;
    } cases[] = {
        {{}, std::nullopt},
        {{{101, 3, 0}, {107, 0, 1.5}}, std::nullopt},
        {{{99, 5, 0}, {141, 5, 0}}, std::nullopt},
        {{{101, 3, 0}, {110, 0, 0.25}, {120, -2, 0}}, "raw type=31 101=3 110=0.250 120=-2"},
        {{{100, 0, 0}, {133, 7, 9.5}}, "raw type=31 133=7"},
    };
    for (const auto& c : cases) EXPECT_EQ(GestureLines::rawLine(31, c.fields), c.line);
}

TEST(GestureProbeLines, Summary) {
    EXPECT_EQ(GestureLines::summary({}), "probe done — nothing arrived");
    // Entries come out ordered by key, whatever order they were given in.
    EXPECT_EQ(GestureLines::summary({{"tap.swipe", 2}, {"monitor.swipe", 3}, {"tap.38", 1}}),
              "probe done — monitor.swipe=3 tap.38=1 tap.swipe=2");
}

}  // namespace
}  // namespace vorn
