/*
 * Checks the rules that turn raw controller bytes into numbers, fan speeds into a numbered list,
 * and temperature sensors into a CPU and SoC choice with a hottest value. Readings are passed in
 * as literals or through a callback, so no hardware is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "VornCore/instruments/SensorRules.h"

namespace vorn {
namespace {

using SensorRules::FanReading;

TEST(SMCFansRules, DecodesTheControllersTypes) {
    // fpe2 is big-endian with two fraction bits: 0x1F40 is 8000, and 8000 / 4 = 2000. The same
    // bytes as ui16 stay 8000.
    EXPECT_EQ(SensorRules::decode("fpe2", {0x1F, 0x40}), 2000.0);
    EXPECT_EQ(SensorRules::decode("ui16", {0x1F, 0x40}), 8000.0);
    EXPECT_EQ(SensorRules::decode("ui8 ", {0x07, 0x40}), 7.0);
    float f = 1800.5f;
    std::vector<uint8_t> le(4);
    std::memcpy(le.data(), &f, 4);  // little-endian on the machines this runs on
    EXPECT_EQ(SensorRules::decode("flt ", le), 1800.5);
    EXPECT_FALSE(SensorRules::decode("flt ", {1, 2, 3}));
    EXPECT_FALSE(SensorRules::decode("fpe2", {1}));
    EXPECT_FALSE(SensorRules::decode("ui8 ", {}));
    EXPECT_FALSE(SensorRules::decode("sp78", {1, 2}));
    // The first character lands in the highest byte; typeText goes the other way and gives an
    // empty string when a byte is not printable.
    EXPECT_EQ(SensorRules::fourcc("FNum"), 0x464E756Du);
    EXPECT_EQ(SensorRules::typeText(0x666C7420u), "flt ");
    EXPECT_EQ(SensorRules::typeText(0xFF6C7420u), "");
}

TEST(SMCFansRules, FanList) {
    std::map<int, std::optional<double>> speeds{{0, 1200}, {1, 1800}, {2, 20000}, {3, 0}, {4, -1}};
    // The lookup is guarded by count, because operator[] alone would insert an entry for a missing
    // fan.
    auto speed = [&](int i) { return speeds.count(i) ? speeds[i] : std::nullopt; };
    struct Case {
        std::optional<double> count;
        std::vector<FanReading> fans;
    };
    // A count of 9 is refused as a whole, while 2.9 is cut down to 2 fans.
    const Case cases[] = {
        {std::nullopt, {}},
        {0, {}},
        {-2, {}},
        {9, {}},
        {2.0, {{"FAN 1", 1200}, {"FAN 2", 1800}}},
        // 20000 is out, 0 is in, a negative speed is out; the others keep their numbers.
        {5, {{"FAN 1", 1200}, {"FAN 2", 1800}, {"FAN 4", 0}}},
        {2.9, {{"FAN 1", 1200}, {"FAN 2", 1800}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SensorRules::fans(c.count, speed), c.fans);
    // The first fan failing leaves the second as "FAN 2".
    auto second = SensorRules::fans(2, [](int i) { return i == 0 ? std::nullopt : std::optional<double>(1800); });
    EXPECT_EQ(second, (std::vector<FanReading>{{"FAN 2", 1800}}));
}

TEST(ThermalsRules, SensorChoiceAndPlausibility) {
    // The result holds positions in the given list, not names.
    auto s = SensorRules::select({"k10temp Tdie", "acpitz", "nvme Composite", "soc_thermal tdev1", "x86_pkg_temp cpu"});
    EXPECT_EQ(s.cpu, (std::vector<size_t>{0, 4}));
    EXPECT_EQ(s.soc, (std::vector<size_t>{3}));
    // Nothing matching: every sensor counts as the CPU's, and there is no SoC.
    auto none = SensorRules::select({"acpitz", "nvme"});
    EXPECT_EQ(none.cpu, (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(none.soc.empty());
    // Both limits are exclusive: 5.0 and 130.0 are dropped, leaving 61.5 as the highest, while
    // 5.01 and 129.99 would count.
    EXPECT_EQ(SensorRules::hottest({5.0, 130.0, 42.0, std::nullopt, 61.5}), 61.5);
    EXPECT_FALSE(SensorRules::hottest({5.0, 130.0}));
    EXPECT_FALSE(SensorRules::hottest({}));
    EXPECT_EQ(SensorRules::hottest({5.01, 129.99}), 129.99);
}

}  // namespace
}  // namespace vorn
