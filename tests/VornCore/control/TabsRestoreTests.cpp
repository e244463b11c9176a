// Which tabs the agent tile reopens with after a restart.
#include <gtest/gtest.h>

#include "VornCore/control/TabsRestore.h"

namespace vorn::TabsRestore {
namespace {

using Lanes = std::vector<std::pair<std::string, std::string>>;

TEST(TabsRestore, LiveAgentsAndLanesComeBack) {
    // 501 gone, 502 alive: one agent tab, in front.
    auto p = plan({{501, 502}, {}, ""}, {}, {600, 502}, {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->restored, std::vector<int64_t>{502});
    EXPECT_EQ(p->opening, 502);
    EXPECT_EQ(p->frontPid, 502);
    EXPECT_FALSE(p->frontLane);
    // "pid:501" names a gone agent: the first agent goes in front.
    p = plan({{501, 502}, {}, "pid:501"}, {}, {600, 502}, {});
    EXPECT_EQ(p->frontPid, 502);
    p = plan({{501, 502, 600}, {}, "pid:600"}, {}, {600, 502}, {});
    EXPECT_EQ(p->frontPid, 600);
    // A live lane named in front.
    p = plan({{502}, {"aa", "bb"}, "lane:bb"}, Lanes{{"bb", "WEB"}, {"cc", "X"}}, {502}, {});
    EXPECT_EQ(p->lanes, (Lanes{{"bb", "WEB"}}));
    ASSERT_TRUE(p->frontLane);
    EXPECT_EQ(p->frontLane->first, "bb");
    // A lane whose holder exited: no structured tab, the agent in front.
    p = plan({{502}, {"aa"}, "lane:aa"}, Lanes{}, {502}, {});
    EXPECT_TRUE(p->lanes.empty());
    EXPECT_FALSE(p->frontLane);
    EXPECT_EQ(p->frontPid, 502);
    for (const char* odd : {"pid:", "pid:x", "pid:502x", "junk"})
        EXPECT_EQ(plan({{502, 600}, {}, odd}, {}, {600, 502}, {})->frontPid, 502) << odd;
}

TEST(TabsRestore, OpeningAgentSkipsLaneAgentsButFallsBackToThem) {
    // The lane's own agent is the only live board agent: the tile still opens with it.
    auto p = plan({{}, {"aa"}, ""}, Lanes{{"aa", "API"}}, {900}, {900});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->opening, 900);
    EXPECT_EQ(p->lanes.size(), 1u);
    p = plan({{900, 502}, {"aa"}, ""}, Lanes{{"aa", "API"}}, {900, 502}, {900});
    EXPECT_EQ(p->opening, 502);
    EXPECT_EQ(p->frontPid, 900);
    p = plan({{}, {}, ""}, {}, {900, 77}, {900});
    EXPECT_EQ(p->opening, 77);
}

TEST(TabsRestore, NothingWithoutLiveAgents) {
    EXPECT_FALSE(plan({{501}, {"aa"}, "lane:aa"}, Lanes{{"aa", "API"}}, {}, {}));
}

}  // namespace
}  // namespace vorn::TabsRestore
