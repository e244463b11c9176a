// The control socket's remote and sorlet commands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/control/RemoteCommands.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

// Member order matters here. `homeEnv` reads `home.path()`, so `home` comes first, and both exist
// before SetUp runs, so the log and the defaults are reset with HOME already pointing at the
// temporary folder. TearDown runs before the members are destroyed, so the second reset still
// happens under that HOME.
struct RemoteCommandsTest : ::testing::Test {
    void SetUp() override {
        Log::resetForTesting();
        UserDefaults::resetStandard();
    }
    void TearDown() override {
        UserDefaults::resetStandard();
        Log::resetForTesting();
    }
    test::TempDir home{"vorn-rc"};
    test::ScopedEnv homeEnv{"HOME", home.path()};
    test::ScopedEnv noTailscale{"VORN_TAILSCALE", "/nonexistent/tailscale"};
};

TEST_F(RemoteCommandsTest, Hosts) {
    // The same name in mixed and in lower case is stored once, in lower case, so three adds leave
    // two hosts in the list.
    auto added = RemoteCommands::remote({"hosts", "add", "Jo-MBP.tail1.ts.net"});
    RemoteCommands::remote({"hosts", "add", "jo-mbp.tail1.ts.net"});
    RemoteCommands::remote({"hosts", "add", "studio"});
    EXPECT_TRUE(added.ok);
    EXPECT_EQ(json::parse(RemoteCommands::remote({"hosts"}).data),
              (json{{"hosts", {"jo-mbp.tail1.ts.net", "studio"}}, {"port", 7475}}));
    // An underscore, a leading hyphen (with an `=` further on) and a leading dot are each refused
    // with code 2.
    for (const char* bad : {"a_b", "-oProxyCommand=x", ".x"}) {
        auto refused = RemoteCommands::remote({"hosts", "add", bad});
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_EQ(json::parse(refused.data), "a MagicDNS name: letters, digits, - and .");
    }
    // Removal ignores case too: "STUDIO" takes out the stored "studio".
    EXPECT_EQ(json::parse(RemoteCommands::remote({"hosts", "remove", "STUDIO"}).data)["hosts"],
              json::array({"jo-mbp.tail1.ts.net"}));
    for (auto words : {std::vector<std::string>{"hosts", "add"}, {"hosts", "drop", "x"}}) {
        auto usage = RemoteCommands::remote(words);
        EXPECT_EQ(usage.code, 2);
        EXPECT_EQ(json::parse(usage.data), "usage: vorn remote hosts [add <name> | remove <name>]");
    }
}

TEST_F(RemoteCommandsTest, StatusOnOff) {
    // No words at all and `status` give the same answer. With nothing stored yet, "default" is
    // true.
    for (auto words : {std::vector<std::string>{}, {"status"}}) {
        auto status = json::parse(RemoteCommands::remote(words).data);
        EXPECT_EQ(status["serving"], false);
        EXPECT_EQ(status["port"], 7475);
        EXPECT_EQ(status["ip"], "");
        EXPECT_EQ(status["default"], true);
    }
    // `on` stores the choice even though it fails: the reply has code 1 for want of an address,
    // yet `remote.serve` is already true.
    auto on = RemoteCommands::remote({"on"});
    EXPECT_FALSE(on.ok);
    EXPECT_EQ(on.code, 1);
    EXPECT_EQ(json::parse(on.data), "no Tailscale IPv4 address (is Tailscale up?)");
    EXPECT_EQ(UserDefaults::standard().boolValue("remote.serve"), true);
    auto off = RemoteCommands::remote({"off"});
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(UserDefaults::standard().boolValue("remote.serve"), false);
    EXPECT_EQ(json::parse(RemoteCommands::remote({}).data)["default"], false);
}

TEST_F(RemoteCommandsTest, Sorlet) {
    for (auto words : {std::vector<std::string>{"status"}, {"list", "x"}, {}}) {
        auto usage = RemoteCommands::sorlet(words);
        EXPECT_EQ(usage.code, 2);
        EXPECT_EQ(json::parse(usage.data), "usage: vorn sorlet status|unlock <NAME…>");
    }
    // The reply still lists the names asked about, although the status fails.
    auto status = RemoteCommands::sorlet({"status", "GH_TOKEN"});  // no tool in this HOME
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(json::parse(status.data), (json{{"armed", false}, {"names", {"GH_TOKEN"}}}));
}

}  // namespace
}  // namespace vorn
