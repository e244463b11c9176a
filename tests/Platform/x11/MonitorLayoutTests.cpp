#include "Platform/x11/MonitorLayout.h"

#include <gtest/gtest.h>

namespace vorn::x11 {
namespace {

Monitor monitor(uint32_t id, std::string name, CGRect frame, bool primary) {
    Monitor m;
    m.id = id;
    m.name = std::move(name);
    m.frame = frame;
    m.primary = primary;
    return m;
}

TEST(MonitorLayout, ThePrimaryComesFirstThenLeftToRight) {
    // The order the server lists them in, which is not the order of the screen list.
    std::vector<Monitor> listed = {
        monitor(3, "VORN-2", CGRect(1066, 0, 534, 900), false),
        monitor(1, "DP-1", CGRect(-1280, 0, 1280, 1024), false),
        monitor(2, "VORN-1", CGRect(0, 0, 1066, 900), true),
    };
    auto sorted = sortMonitors(listed);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].name, "VORN-1");
    EXPECT_EQ(sorted[1].name, "DP-1");
    EXPECT_EQ(sorted[2].name, "VORN-2");
    EXPECT_TRUE(sortMonitors({}).empty());
}

TEST(MonitorLayout, StrutsNarrowOnlyTheMonitorsTheyReach) {
    const CGSize screen{1600, 900};
    const Monitor left = monitor(1, "left", CGRect(0, 0, 1066, 900), true);
    const Monitor right = monitor(2, "right", CGRect(1066, 0, 534, 900), false);
    auto strut = [](std::vector<uint32_t> w) { return Strut::fromWords(w.data(), w.size()); };
    // A 28-pixel bar across the left monitor only, a 30-pixel panel along the whole bottom edge, and
    // an old-style strut on the right edge.
    Strut topLeft = strut({0, 0, 28, 0, 0, 0, 0, 0, 0, 1065, 0, 0});
    Strut bottom = strut({0, 0, 0, 30});
    Strut rightEdge = strut({0, 50, 0, 0});
    struct Case {
        const char* what;
        Monitor monitor;
        std::vector<Strut> struts;
        CGRect visible;
    };
    const Case cases[] = {
        {"no struts", left, {}, CGRect(0, 0, 1066, 900)},
        {"bar on its monitor", left, {topLeft}, CGRect(0, 28, 1066, 872)},
        {"bar on the other monitor", right, {topLeft}, CGRect(1066, 0, 534, 900)},
        {"whole bottom edge", right, {bottom}, CGRect(1066, 0, 534, 870)},
        {"right edge misses the left monitor", left, {rightEdge}, CGRect(0, 0, 1066, 900)},
        {"right edge", right, {rightEdge, topLeft, bottom}, CGRect(1066, 0, 484, 870)},
        // A strut that would leave nothing is a mistake, not a reservation.
        {"everything", left, {strut({0, 0, 900, 0})}, CGRect(0, 0, 1066, 900)},
    };
    for (const Case& c : cases) EXPECT_EQ(visibleFrame(c.monitor, c.struts, screen), c.visible) << c.what;
    EXPECT_EQ(visibleFrame(left, {strut({0, 0})}, screen), left.frame) << "a strut too short is none";
}

}  // namespace
}  // namespace vorn::x11
