// Web panels against a loopback page: the store identity kept per name, the user agent, the load
// reports, and the bridge's table of accepted and refused messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Platform/web/WebView.h"
#include "Vorn/desk/WebPanel.h"
#include "Vorn/shell/Log.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

struct WebPanelTest : ::testing::Test {
    TempDir home{"vorn-panel"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    URLSession session{"vorn.test.panel"};
    UserDefaults defaults{home / "defaults.json"};
    LoopbackHTTPServer server;

    WebPanelTest() { Log::resetForTesting(); }
    ~WebPanelTest() override { Log::resetForTesting(); }
    std::shared_ptr<WebPanel> open(const std::string& name, const std::string& url, bool bridge = false) {
        return WebPanel::make(WebPanelCatalog::Entry{name, url, false, false, bridge}, loop, session, defaults);
    }
    bool until(const std::function<bool()>& condition) {
        return eventually(condition, 10, [this] { loop.runOnce(0.01); });
    }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(WebPanelTest, LoadsWithItsOwnStoreAndReports) {
    server.script({200, "<html><head><title>Chat</title></head></html>"});
    auto panel = open("CHAT", server.url("/"));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(until([&] { return log().find("panel CHAT loaded") != std::string::npos; }));
    EXPECT_EQ(server.requests()[0].headers["user-agent"], WebPanel::userAgent);
    EXPECT_EQ(panel->web->program()->shown(), std::vector<std::string>{"Chat"});
    std::string store = panel->storeIdentifier;
    EXPECT_EQ(defaults.string("panelStore.CHAT"), store);
    panel.reset();
    auto again = open("CHAT", server.url("/"));
    EXPECT_EQ(again->storeIdentifier, store) << "reopening keeps the panel's data store";
    EXPECT_NE(open("OTHER", server.url("/"))->storeIdentifier, store) << "another panel never shares it";
    defaults.setString("panelStore.BROKEN", "not-a-uuid");
    EXPECT_NE(WebPanel::storeFor("BROKEN", defaults), "not-a-uuid");

    int port;
    {
        LoopbackHTTPServer gone;
        port = gone.port();
    }
    auto failing = open("GONE", "http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(until([&] { return log().find("panel GONE: Could not connect to the server.") != std::string::npos; }));
    EXPECT_FALSE(open("BAD", "file:///etc/passwd")) << "an address that cannot be loaded opens no panel";
}

TEST_F(WebPanelTest, TheBridgeAcceptsOnlyItsOwnMainFrame) {
    auto panel = open("VIEWS", "https://views.test/starfield?viewer=1", true);
    auto plain = open("PLAIN", "https://views.test/", false);
    EXPECT_FALSE(plain->web->hasScriptMessageHandler("vorn")) << "no bridge, no handler";
    std::vector<bool> alerts;
    panel->onAlert = [&](bool on) { alerts.push_back(on); };
    auto post = [&](const char* body, const std::string& origin, bool main) {
        ScriptMessageOrigin from = WebView::originOf(origin);
        from.mainFrame = main;
        panel->web->postScriptMessage("vorn", nlohmann::json::parse(body), from);
    };
    post(R"({"action":"alert","on":true})", "https://views.test/x", true);
    post(R"({"v":1,"action":"alert","on":false})", "https://VIEWS.test/x", true);
    post(R"({"action":"alert","on":true})", "https://views.test/x", false);
    post(R"({"action":"alert","on":true})", "https://evil.test/", true);
    post(R"({"action":"alert","on":true})", "http://views.test/", true);
    post(R"({"action":"alert","on":true})", "https://views.test:8443/", true);
    post(R"({"v":2,"action":"alert","on":true})", "https://views.test/", true);
    post(R"({"v":1,"action":"alert","on":"yes"})", "https://views.test/", true);
    EXPECT_EQ(alerts, (std::vector<bool>{true, false}));
    std::string text = log();
    EXPECT_NE(text.find("panel VIEWS: bridge message refused (origin views.test, main=false)"), std::string::npos) << text;
    EXPECT_NE(text.find("panel VIEWS: bridge message refused (origin evil.test, main=true)"), std::string::npos);
    EXPECT_NE(text.find("panel VIEWS: bridge v2 unsupported"), std::string::npos);
    panel->close();
    post(R"({"action":"alert","on":true})", "https://views.test/x", true);
    EXPECT_EQ(alerts.size(), 2u) << "a closed panel hears nothing";
}

}  // namespace
}  // namespace vorn::test
