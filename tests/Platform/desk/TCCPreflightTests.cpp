/*
 * Checks the Developer Tools permission preflight, which gives no value when it cannot be made, 0
 * when access is granted and something else when it is missing. The state is set through driver
 * commands or a desk file, then read through the global preflight call.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/TCCPreflight.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

class TCCPreflightTest : public test::DeskFixture {
protected:
    json ask(const json& request) { return json::parse(driver.handle(request.dump())); }
    test::TempDir dir{"vorn-drv"};
    // Must stay below dir, whose path it uses while being constructed.
    DeskDriver driver{desk, loop, dir / "shots"};
    static constexpr const char* service = "kTCCServiceDeveloperTool";
};

// The Developer Tools preflight cannot be made by default; the desk file and the driver set it.
TEST_F(TCCPreflightTest, DeveloperToolsUnavailableByDefaultSetByTheDeskFileAndTheDriver) {
    EXPECT_EQ(TCCPreflight::accessPreflight(service), std::nullopt);
    EXPECT_TRUE(ask({{"cmd", "developer-tools"}, {"state", "granted"}})["ok"]);
    EXPECT_EQ(TCCPreflight::accessPreflight(service), 0);
    EXPECT_TRUE(ask({{"cmd", "developer-tools"}, {"state", "missing"}})["ok"]);
    // value_or(0) makes an absent result fail too, so "missing" has to give a real, non-zero
    // answer.
    EXPECT_NE(TCCPreflight::accessPreflight(service).value_or(0), 0);
    EXPECT_FALSE(ask({{"cmd", "developer-tools"}, {"state", "maybe"}})["ok"]);
    EXPECT_FALSE(ask({{"cmd", "developer-tools"}})["ok"]);
    EXPECT_EQ(TCCPreflight::accessPreflight("kTCCServiceCamera"), std::nullopt) << "other services are not modelled";

    ASSERT_TRUE(DeskFile::load(*desk, R"({"developerTools": "granted", "displays": [{"frame": [0, 0, 1440, 900]}]})"));
    EXPECT_EQ(TCCPreflight::accessPreflight(service), 0);
    // Loading a file without the key resets the state: the grant from the previous load does not
    // carry over.
    ASSERT_TRUE(DeskFile::load(*desk, R"({"displays": [{"frame": [0, 0, 1440, 900]}]})"));
    EXPECT_EQ(TCCPreflight::accessPreflight(service), std::nullopt);
    EXPECT_FALSE(DeskFile::load(*desk, R"({"developerTools": "yes", "displays": [{"frame": [0, 0, 1440, 900]}]})"));
}

}  // namespace
}  // namespace vorn
