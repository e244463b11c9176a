// The line to the provider when its stream ends: a refresh at once and every 10 s while none runs, a
// new stream 30 s on, and nothing at all once closed.
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/core/RunLoop.h"
#include "Vorn/tiles/messages/MessagesFeed.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

struct MessagesFeedTest : ::testing::Test {
    test::TempDir dir{"vorn-feed"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    int refreshes = 0;

    void SetUp() override { RunLoop::setMain(&loop); }
    void TearDown() override {
        loop.drain();
        RunLoop::setMain(nullptr);
    }
    // A provider whose every run logs its verb and ends at once, so its stream never lasts.
    std::string provider() const { return "log() { echo \"$1\" >> '" + dir.path() + "/log'; }; log"; }
    int streams() const {
        std::ifstream in(dir / "log");
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line == "subscribe";
        return n;
    }
    bool pump(const std::function<bool()>& until) {
        return test::eventually(until, 15, [this] { loop.runOnce(0.02); });
    }
    void advance(double seconds) {
        clock->advance(seconds);
        loop.drain();
        for (int i = 0; i < 5; ++i) loop.runOnce(0.01);
    }
};

TEST_F(MessagesFeedTest, AnEndedStreamIsStoodInForThenStartedAgainUntilClosed) {
    auto feed = std::make_shared<MessagesFeed>(provider());
    feed->onRefresh = [this] { ++refreshes; };
    feed->subscribe();
    ASSERT_TRUE(pump([&] { return refreshes == 1; })) << "the stream's end asks for everything at once";
    EXPECT_EQ(streams(), 1);
    EXPECT_TRUE(feed->polling());
    EXPECT_FALSE(feed->subscribed());

    advance(10);
    EXPECT_EQ(refreshes, 2) << "every 10 s while no stream runs";
    advance(10);
    EXPECT_EQ(refreshes, 3);
    advance(10);
    ASSERT_TRUE(pump([&] { return streams() == 2; })) << "a new stream 30 s after the end";
    ASSERT_TRUE(pump([&] { return !feed->subscribed() && feed->polling(); }));
    const int before = refreshes;
    advance(10);
    EXPECT_EQ(refreshes, before + 1) << "the second end makes one refresh cycle, not two";
    advance(20);
    ASSERT_TRUE(pump([&] { return streams() == 3; }));

    feed->close();
    EXPECT_FALSE(feed->polling());
    const int closedAt = refreshes;
    advance(120);
    EXPECT_EQ(refreshes, closedAt);
    EXPECT_EQ(streams(), 3);
}

}  // namespace
}  // namespace vorn
