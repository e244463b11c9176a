#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/notifications/NotificationCenter.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct NotificationCenterTest : ::testing::Test {
    RunLoop loop{std::make_shared<ManualClock>()};
    NotificationCenter centre{&loop};
};

TEST_F(NotificationCenterTest, PostOnTheLoopThreadReachesObserversOfTheNameInOrder) {
    std::vector<std::string> heard;
    auto a = centre.observe("vorn.a", [&](const Notification& n) { heard.push_back("first " + n.name); });
    auto b = centre.observe("vorn.a", [&](const Notification&) { heard.push_back("second"); });
    auto other = centre.observe("vorn.b", [&](const Notification&) { heard.push_back("other"); });
    centre.post("vorn.a");
    EXPECT_EQ(heard, (std::vector<std::string>{"first vorn.a", "second"}));
    centre.post("vorn.none");
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(NotificationCenterTest, ObjectFilterAndCancellation) {
    int one = 1, two = 2;
    std::vector<const void*> heard;
    auto any = centre.observe("n", [&](const Notification& n) { heard.push_back(n.object); });
    auto onlyOne = centre.observe("n", [&](const Notification&) { heard.push_back(&one); }, &one);
    centre.post("n", &two);
    EXPECT_EQ(heard, (std::vector<const void*>{&two}));
    heard.clear();
    centre.post("n", &one);
    EXPECT_EQ(heard, (std::vector<const void*>{&one, &one}));

    any.cancel();
    EXPECT_FALSE(any.active());
    {
        auto moved = std::move(onlyOne);
        EXPECT_EQ(centre.observerCount("n"), 1u);
    }  // the moved-to observation removes it when it goes
    EXPECT_EQ(centre.observerCount("n"), 0u);
    heard.clear();
    centre.post("n", &one);
    EXPECT_TRUE(heard.empty());
}

TEST_F(NotificationCenterTest, AnObserverRemovedByAnEarlierHandlerIsNotCalled) {
    int calls = 0;
    NotificationCenter::Observation second;
    auto first = centre.observe("n", [&](const Notification&) { second.cancel(); });
    second = centre.observe("n", [&](const Notification&) { ++calls; });
    centre.post("n");
    EXPECT_EQ(calls, 0);
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadIsDeliveredOnTheLoop) {
    loop.runOnce(0);  // binds the loop to this thread
    std::thread::id deliveredOn;
    bool heard = false;
    auto obs = centre.observe("n", [&](const Notification&) {
        deliveredOn = std::this_thread::get_id();
        heard = true;
    });
    std::thread poster([&] { centre.post("n"); });
    poster.join();
    EXPECT_FALSE(heard);  // not before the loop turns
    EXPECT_TRUE(test::eventually([&] { return heard; }, 10, [&] { loop.runOnce(0.01); }));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

// The desk's centres queue even on the loop's thread; the token form and the observation form share
// one list, and neither a late observation nor a queued post outlives its centre's state.
TEST_F(NotificationCenterTest, QueuedCentresTokensAndLifetimes) {
    std::vector<std::string> heard;
    NotificationCenter::Observation late;
    {
        NotificationCenter queued(&loop, NotificationCenter::Delivery::queued);
        uint64_t token = queued.addObserver("n", [&](const Notification& n) { heard.push_back("token " + n.name); });
        EXPECT_NE(token, 0u);
        late = queued.observe("n", [&](const Notification&) { heard.push_back("observation"); });
        queued.post(Notification("n"));
        EXPECT_TRUE(heard.empty());
        loop.drain();
        EXPECT_EQ(heard, (std::vector<std::string>{"token n", "observation"}));
        queued.removeObserver(token);
        EXPECT_EQ(queued.observerCount("n"), 1u);
        queued.post("n");
    }
    heard.clear();
    loop.drain();  // the centre went before its post was delivered: nothing is heard
    EXPECT_TRUE(heard.empty());
    late.cancel();  // its centre is gone: harmless
    EXPECT_FALSE(late.active());
}

}  // namespace
}  // namespace vorn
