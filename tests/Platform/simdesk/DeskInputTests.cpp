// The simulated desk's input routing seen from what waits for it on the main loop: a job queued
// after input runs once the input reached its sink, jobs run in the order given, and a job that
// posts input of its own holds back the jobs after it until that input arrived too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/desk/DeskEvent.h"
#include "Platform/desk/DeskFixture.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

class DeskInputTest : public test::DeskFixture {
protected:
    DeskInputTest() {
        desk->setOwnEventSink([this](const DeskEvent& e) { seen.push_back("key " + std::to_string(e.keyCode())); });
    }
    bool until(const std::function<bool()>& condition) {
        return test::eventually(condition, 10.0, [&] { loop.drain(); });
    }
    void type(CGKeyCode key) { desk->post(CGEventCreateKeyboardEvent(key, true)); }
    std::vector<std::string> seen;
};

TEST_F(DeskInputTest, AJobWithNoInputOnItsWayRunsAtOnce) {
    desk->whenEventsDelivered([&] { seen.push_back("job"); });
    EXPECT_EQ(seen, std::vector<std::string>{"job"});
}

TEST_F(DeskInputTest, JobsWaitForTheInputPostedBeforeThemAndRunInOrder) {
    type(kVK::ANSI_A);
    type(kVK::ANSI_B);
    desk->whenEventsDelivered([&] { seen.push_back("first"); });
    desk->whenEventsDelivered([&] { seen.push_back("second"); });
    EXPECT_TRUE(seen.empty());  // the keys are still with the window server
    ASSERT_TRUE(until([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"key " + std::to_string(kVK::ANSI_A), "key " + std::to_string(kVK::ANSI_B),
                                              "first", "second"}));
}

TEST_F(DeskInputTest, AJobThatPostsInputHoldsBackTheJobsAfterIt) {
    desk->whenEventsDelivered([&] {
        seen.push_back("typing");
        type(kVK::ANSI_C);
    });
    desk->whenEventsDelivered([&] { seen.push_back("after"); });
    ASSERT_TRUE(until([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"typing", "key " + std::to_string(kVK::ANSI_C), "after"}));
}

TEST_F(DeskInputTest, InputSwallowedOnTheWayStillLetsTheJobsRun) {
    std::vector<uint32_t> fired;
    const uint32_t hyper = controlKey | optionKey | cmdKey;
    ASSERT_EQ(desk->registerHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 1}, nullptr), noErr);
    auto press = CGEventCreateKeyboardEvent(kVK::ANSI_T, true);
    press->flags = kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand;
    desk->post(press);  // a hot key's: it reaches no sink
    desk->whenEventsDelivered([&] { seen.push_back("job"); });
    ASSERT_TRUE(until([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"job"});
}

}  // namespace
}  // namespace vorn
