/*
 * Checks that the reduce-motion setting can be changed by a driver command and by a desk file, and
 * that both refuse values that are not booleans. Either way the result is read back from the same
 * desk.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskFixture.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

class ReduceMotion : public test::DeskFixture {
protected:
    json ask(const json& request) { return json::parse(driver.handle(request.dump())); }
    test::TempDir dir{"vorn-drv"};
    DeskDriver driver{desk, loop, dir / "shots"};
};

TEST_F(ReduceMotion, TheDeskFileAndTheDriverSetIt) {
    EXPECT_FALSE(desk->reduceMotion());
    // Leaving out "on" means true.
    EXPECT_TRUE(ask({{"cmd", "reduce-motion"}})["ok"]);
    EXPECT_TRUE(desk->reduceMotion());
    EXPECT_TRUE(ask({{"cmd", "reduce-motion"}, {"on", false}})["ok"]);
    EXPECT_FALSE(desk->reduceMotion());
    json refused = ask({{"cmd", "reduce-motion"}, {"on", "yes"}});
    EXPECT_FALSE(refused["ok"]) << refused;
    // The refused string left the earlier false in place.
    EXPECT_FALSE(desk->reduceMotion());

    const char* file = R"({"reduceMotion": true, "displays": [{"frame": [0, 0, 1440, 900]}]})";
    ASSERT_TRUE(DeskFile::load(*desk, file));
    EXPECT_TRUE(desk->reduceMotion());
    // A number is not taken as a boolean, so 1 fails the load.
    EXPECT_FALSE(DeskFile::load(*desk, R"({"reduceMotion": 1, "displays": [{"frame": [0, 0, 1440, 900]}]})"));
}

}  // namespace
}  // namespace vorn
