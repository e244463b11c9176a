// The displays' power saving read from the server's DPMSInfo answers (Xvfb has no DPMS, so the answers
// are the bytes a server sends): standby, suspend and off are asleep while DPMS is enabled, a change is
// told once, and an answer that is not one changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/x11/DisplayPower.h"

namespace vorn::x11 {
namespace {

// A DPMSInfo reply as it comes: type 1, a sequence number, length 0, the power level, the state.
std::vector<uint8_t> reply(uint16_t level, uint8_t state, uint8_t type = 1, uint8_t length = 0) {
    std::vector<uint8_t> bytes(32, 0);
    bytes[0] = type;
    bytes[2] = 0x2a;
    bytes[4] = length;
    std::memcpy(bytes.data() + 8, &level, 2);
    bytes[10] = state;
    return bytes;
}

TEST(DisplayPower, TheAnswersInTurnSleepAndWakeTheDisplaysOncePerChange) {
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        std::optional<bool> change;
        bool asleep;
    };
    const Case cases[] = {
        {"on, enabled", reply(0, 1), std::nullopt, false},
        {"standby blanks the monitors", reply(1, 1), true, true},
        {"suspend after it is still asleep", reply(2, 1), std::nullopt, true},
        {"and so is off", reply(3, 1), std::nullopt, true},
        {"an error instead of the answer", reply(0, 1, 0), std::nullopt, true},
        {"an answer longer than DPMSInfo's", reply(0, 1, 1, 2), std::nullopt, true},
        {"a level no server has", reply(7, 1), std::nullopt, true},
        {"on again wakes them", reply(0, 1), false, false},
        {"off with DPMS disabled never sleeps", reply(3, 0), std::nullopt, false},
        {"a state that is neither", reply(3, 9), std::nullopt, false},
        {"forced off", reply(3, 1), true, true},
        {"DPMS switched off while off wakes them", reply(3, 0), false, false},
    };
    DisplayPower power;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(power.read(DpmsInfo::parse(c.answer.data(), c.answer.size())), c.change);
        EXPECT_EQ(power.asleep(), c.asleep);
    }
}

TEST(DisplayPower, ShortOrMissingBytesAreNoAnswer) {
    const auto whole = reply(3, 1);
    EXPECT_TRUE(DpmsInfo::parse(whole.data(), whole.size()));
    EXPECT_FALSE(DpmsInfo::parse(whole.data(), 31));
    EXPECT_FALSE(DpmsInfo::parse(nullptr, 32));
}

}  // namespace
}  // namespace vorn::x11
