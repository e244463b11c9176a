// The switcher's sources: the healthy ones remembered, the pick stored, a pick no longer offered let
// go for now but kept for the next start.
#include <gtest/gtest.h>

#include "Platform/files/UserDefaults.h"
#include "Vorn/tiles/messages/MessagesSources.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

using Health = MessagesProvider::Health;
using Thread = MessagesProvider::Thread;

Health health(const std::vector<std::pair<std::string, bool>>& list) {
    Health h;
    for (const auto& [id, healthy] : list) h.sources.push_back({id, healthy, std::nullopt});
    return h;
}

Thread listed(const std::string& id, const std::string& source) {
    Thread t;
    t.id = id;
    t.source = source;
    return t;
}

struct MessagesSourcesTest : ::testing::Test {
    test::TempDir home{"vorn-sources"};
    test::ScopedEnv env{"HOME", home.path()};
    void SetUp() override { UserDefaults::resetStandard(); }
    void TearDown() override { UserDefaults::resetStandard(); }
};

TEST_F(MessagesSourcesTest, APickIsStoredAndOutlivesASourcesAbsence) {
    const std::vector<Thread> threads = {listed("s1", "sms"), listed("c1", "chat"), listed("k1", "slack"),
                                         listed("s2", "sms")};
    MessagesSources sources;
    EXPECT_FALSE(sources.picked());
    sources.refresh(health({{"sms", true}, {"chat", true}, {"slack", true}}), threads);
    ASSERT_EQ(sources.tabs().size(), 3u);
    EXPECT_EQ(UserDefaults::standard().stringArray("messages.sources.connected"),
              (std::vector<std::string>{"chat", "slack", "sms"}));
    EXPECT_EQ(sources.shown(threads).size(), 4u) << "no pick: every conversation";

    sources.pick(1);
    EXPECT_EQ(sources.picked(), "sms");
    EXPECT_EQ(sources.segment(), 1);
    EXPECT_EQ(sources.shown(threads).size(), 2u);
    EXPECT_EQ(UserDefaults::standard().string("messages.source"), "sms");
    EXPECT_EQ(MessagesSources().picked(), "sms") << "a new tile starts with the stored pick";

    // The provider no longer offers the pick: all show, the stored pick waits for the next start; a
    // source once healthy keeps its tab while it is down.
    sources.refresh(health({{"chat", true}, {"slack", false}}), {listed("c1", "chat")});
    EXPECT_FALSE(sources.picked());
    EXPECT_EQ(sources.segment(), 0);
    ASSERT_EQ(sources.tabs().size(), 2u);
    EXPECT_EQ(sources.tabs()[1].id, "slack");
    EXPECT_EQ(UserDefaults::standard().string("messages.source"), "sms");

    sources.pick(0);
    EXPECT_FALSE(UserDefaults::standard().string("messages.source")) << "all removes the stored pick";
    sources.pick(7);
    EXPECT_FALSE(sources.picked()) << "a segment past the tabs is all";
}

}  // namespace
}  // namespace vorn
