// The microphone's authorisation on the simulated desk: not decided by default, set by the desk file
// and the driver, and a request answered by the desk as it is told.
#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "Platform/audio/MicrophoneAccess.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskFixture.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;
using S = MicrophoneAccess::Status;

class MicrophoneAccessTest : public test::DeskFixture {
protected:
    // The request goes through the driver as JSON text and its reply is parsed back, so the tests
    // see what a caller of the driver sees.
    json ask(const json& request) { return json::parse(driver.handle(request.dump())); }
    test::TempDir dir{"vorn-mic"};
    // Declared after `dir`, since members are built in declaration order and the driver's path is
    // taken from it.
    DeskDriver driver{desk, loop, dir / "shots"};
};

TEST_F(MicrophoneAccessTest, DeskFileDriverAndRequests) {
    EXPECT_EQ(MicrophoneAccess::status(), S::notDetermined);
    std::atomic<int> answers{0}, granted{0};
    auto answer = [&](bool g) {
        // A grant adds 1 and a refusal 0. It is added before `answers` goes up, so a wait that
        // sees the new answer also sees its grant.
        granted += g;
        ++answers;
    };
    MicrophoneAccess::request(answer);
    EXPECT_TRUE(test::eventually([&] { return answers == 1; }));
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(MicrophoneAccess::status(), S::authorized);

    // The first request left the state authorized, so it is put back to undecided before a refusal
    // is asked for; `answers` then reaches 2 while `granted` stays 1.
    EXPECT_TRUE(ask({{"cmd", "microphone"}, {"state", "notDetermined"}, {"grantOnRequest", false}})["ok"]);
    MicrophoneAccess::request(answer);
    EXPECT_TRUE(test::eventually([&] { return answers == 2; }));
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(MicrophoneAccess::status(), S::denied);
    EXPECT_EQ(desk->microphoneRequests(), 2);
    EXPECT_TRUE(ask({{"cmd", "microphone"}, {"state", "restricted"}})["ok"]);
    EXPECT_EQ(MicrophoneAccess::status(), S::restricted);
    EXPECT_FALSE(ask({{"cmd", "microphone"}, {"state", "maybe"}})["ok"]);
    EXPECT_FALSE(ask({{"cmd", "microphone"}, {"grantOnRequest", "yes"}})["ok"]);

    ASSERT_TRUE(DeskFile::load(*desk, R"({"microphone": "authorized", "displays": [{"frame": [0, 0, 1440, 900]}]})"));
    EXPECT_EQ(MicrophoneAccess::status(), S::authorized);
    EXPECT_EQ(DeskFile::describe(*desk)["microphone"], "authorized");
    // Only the microphone's value differs from the load above, so the failure comes from that
    // value.
    EXPECT_FALSE(DeskFile::load(*desk, R"({"microphone": "yes", "displays": [{"frame": [0, 0, 1440, 900]}]})"));
}

}  // namespace
}  // namespace vorn
