/*
 * Checks that the process's thermal state starts as nominal and follows both the driver's command
 * and the desk file. Values are set on the simulated desk and read back through
 * processThermalState(), so the tests cover the whole path between them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/ThermalState.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

class ThermalState : public test::DeskFixture {
protected:
    json ask(const json& request) { return json::parse(driver.handle(request.dump())); }
    test::TempDir dir{"vorn-drv"};
    DeskDriver driver{desk, loop, dir / "shots"};
};

TEST_F(ThermalState, NominalByDefaultSetByTheDeskFileAndTheDriver) {
    EXPECT_EQ(processThermalState(), NSProcessInfoThermalState::nominal);
    EXPECT_TRUE(ask({{"cmd", "thermal"}, {"state", "serious"}})["ok"]);
    EXPECT_EQ(processThermalState(), NSProcessInfoThermalState::serious);
    json refused = ask({{"cmd", "thermal"}, {"state", "hot"}});
    EXPECT_FALSE(refused["ok"]) << refused;
    EXPECT_FALSE(ask({{"cmd", "thermal"}})["ok"]);
    // Neither the unknown word nor the command without a state disturbed the value set before.
    EXPECT_EQ(processThermalState(), NSProcessInfoThermalState::serious);

    ASSERT_TRUE(DeskFile::load(*desk, R"({"thermalState": "critical", "displays": [{"frame": [0, 0, 1440, 900]}]})"));
    EXPECT_EQ(processThermalState(), NSProcessInfoThermalState::critical);
    // A file that does not mention the thermal state puts it back to nominal instead of keeping
    // "critical".
    ASSERT_TRUE(DeskFile::load(*desk, R"({"displays": [{"frame": [0, 0, 1440, 900]}]})"));
    EXPECT_EQ(processThermalState(), NSProcessInfoThermalState::nominal);
    EXPECT_FALSE(DeskFile::load(*desk, R"({"thermalState": "warm", "displays": [{"frame": [0, 0, 1440, 900]}]})"));
    // Only the named states are accepted. A number is refused rather than converted to the
    // enumeration.
    EXPECT_FALSE(DeskFile::load(*desk, R"({"thermalState": 2, "displays": [{"frame": [0, 0, 1440, 900]}]})"));
}

}  // namespace
}  // namespace vorn
