// The heal state machine of one shown tile over successive reads, and when an unreadable window is
// given up.
#include <gtest/gtest.h>

#include "VornCore/windows/HealDecision.h"

namespace vorn {
namespace {

using HealDecision::Step;
using Fit = DeskFit::SlotFit;

// The state holds the refusals so far, whether a re-organise was already tried, and the end of a
// mute. Refusals add up, and the fifth (4 + 1) escalates: first to a re-organise, then, if that
// was done, to a detach, with the count back at 0. Drift starts again at 1 whatever the count was.
TEST(HealDecision, ReadsDriveTheStateMachine) {
    struct Case {
        const char* name;
        Fit fit;
        HealDecision::State state;
        double now, wokeAt;
        Step step;
        int count;
    };
    const Case cases[] = {
        {"in slot", Fit::ok, {3, true, std::nullopt}, 1000, 0, Step::inSlot, 0},
        {"drift counts one", Fit::drifted, {3, false, std::nullopt}, 1000, 0, Step::snapBack, 1},
        {"first refusal", Fit::refused, {0, false, std::nullopt}, 1000, 0, Step::snapBack, 1},
        {"fourth refusal still snaps", Fit::refused, {3, false, std::nullopt}, 1000, 0, Step::snapBack, 4},
        {"fifth refusal re-organises", Fit::refused, {4, false, std::nullopt}, 1000, 0, Step::reorganise, 0},
        {"fifth after re-organising detaches", Fit::refused, {4, true, std::nullopt}, 1000, 0, Step::detach, 0},
        {"fifth within 90 s of a wake waits", Fit::refused, {4, true, std::nullopt}, 1000, 911, Step::waitAfterWake, 0},
        {"90 s after the wake escalates", Fit::refused, {4, false, std::nullopt}, 1000, 910, Step::reorganise, 0},
        {"muted", Fit::refused, {2, false, 1005.0}, 1000, 0, Step::muted, 2},
        {"mute over", Fit::refused, {2, false, 1000.0}, 1000, 0, Step::snapBack, 3},
        {"drift while muted", Fit::drifted, {0, false, 1005.0}, 1000, 0, Step::muted, 0},
    };
    // Time limits end on the exact second. A wake at 911 is 89 seconds old and waits, one at 910
    // is 90 and escalates; a mute until 1000 is over at 1000. While muted, the count stays as it
    // was.
    for (const auto& c : cases) {
        auto v = HealDecision::decide(c.fit, c.state, c.now, c.wokeAt);
        EXPECT_EQ(v.step, c.step) << c.name;
        EXPECT_EQ(v.count, c.count) << c.name;
    }
}

// Takes the time of an earlier unreadable read, the present time, and whether the window server
// still lists the window. A listed window needs two reads at least 2 seconds apart; an unlisted
// one is released at once, even without an earlier read.
TEST(HealDecision, OneUnreadableReadIsNotAClosedWindow) {
    EXPECT_FALSE(HealDecision::releaseUnreadable(std::nullopt, 100, true)) << "first unreadable pass";
    EXPECT_FALSE(HealDecision::releaseUnreadable(99.5, 100, true)) << "two reads within 2 s";
    EXPECT_TRUE(HealDecision::releaseUnreadable(98, 100, true)) << "two passes 2 s apart";
    EXPECT_TRUE(HealDecision::releaseUnreadable(std::nullopt, 100, false)) << "the window server lost it";
}

}  // namespace
}  // namespace vorn
