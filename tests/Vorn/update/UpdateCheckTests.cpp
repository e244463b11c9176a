// The update check against a loopback feed: what decodes, what is "cannot parse response", transport
// failures, and the running version read from the install folder.
#include <gtest/gtest.h>

#include <future>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/net/URLSession.h"
#include "Vorn/VornUpdateAnchor.h"
#include "Vorn/update/UpdateChecker.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Checks how a version feed is fetched and decoded, and where the running version and the trust
// anchor come from. The helper makes a checker for one address, starts the check and turns the run
// loop until the callback has answered, so each test sees a plain result: a decoded feed or an
// error text. Replies are scripted on a loopback server before the check that uses them.
struct UpdateCheckTest : ::testing::Test {
    TempDir folder{"vorn-upd"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    URLSession session{"vorn.test.update"};
    LoopbackHTTPServer server;

    Result<UpdateChecker::Feed, std::string> check(const std::string& url, double timeout = 15) {
        // The checker is held in a local until the wait is over, so it outlives the request it
        // started. The folder is where it looks for the running version.
        auto checker = UpdateChecker::make(url, session, loop, folder.path(), timeout);
        std::optional<Result<UpdateChecker::Feed, std::string>> answer;
        checker->check([&](Result<UpdateChecker::Feed, std::string> r) { answer = std::move(r); });
        EXPECT_TRUE(eventually([&] { return answer.has_value(); }, 10, [&] { loop.runOnce(0.01); }));
        return answer.value_or(unexpected(std::string("no answer")));
    }
};

TEST_F(UpdateCheckTest, FeedsThatDecodeAndThatDoNot) {
    struct Case {
        int status;
        std::string body;
        // Empty means that the reply must end in the parse error.
        std::optional<UpdateChecker::Feed> want;
    };
    // Unknown keys are ignored, and a null date counts as absent, as does a missing digest. A
    // version given as a number is refused, not converted; an error page and an empty body end in
    // the same text.
    const Case cases[] = {
        {200, R"({"version":"1.10","url":"https://u.test/V.zip","sha256":"AB","extra":{"k":1}})",
         UpdateChecker::Feed{"1.10", "https://u.test/V.zip", "AB", std::nullopt}},
        {200, R"({"version":"1.10","url":"u","published":null})", UpdateChecker::Feed{"1.10", "u", std::nullopt, std::nullopt}},
        {200, R"({"version":2,"url":"u"})", std::nullopt},
        {404, "<html><body>Not Found</body></html>", std::nullopt},
        {200, "", std::nullopt},
    };
    for (const auto& c : cases) {
        server.script({c.status, c.body});
        auto answer = check(server.url("/version.json"));
        if (c.want) EXPECT_EQ(answer, *c.want) << c.body;
        else EXPECT_EQ(answer, unexpected(std::string("cannot parse response"))) << c.body;
    }
    auto requests = server.requests();
    // Five cases, five requests: a reply that does not parse is not asked for again.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].path, "/version.json");
    EXPECT_EQ(requests[0].headers["cache-control"], "no-cache") << "the feed is always asked, never a cached copy";
}

TEST_F(UpdateCheckTest, TransportFailuresCarryTheirDescription) {
    int port;
    {
        // The server lives only inside this block, so its port was free a moment ago and nothing
        // should be listening there now.
        LoopbackHTTPServer gone;
        port = gone.port();
    }
    auto refused = check("http://127.0.0.1:" + std::to_string(port) + "/version.json");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Could not connect to the server.");
    // This reply is held back beyond the 0.3 seconds that the check below allows.
    server.script({200, "", 0, true});
    auto late = check(server.url("/version.json"), 0.3);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "The request timed out.");
}

TEST_F(UpdateCheckTest, TheRunningVersionComesFromInfoJson) {
    // No Info.json yet: a missing file and a version of the wrong type both give "0" instead of an
    // error.
    EXPECT_EQ(UpdateChecker::versionOf(folder.path()), "0");
    ASSERT_TRUE(writeFileAtomically(folder / "Info.json", R"({"CFBundleShortVersionString": 3})"));
    EXPECT_EQ(UpdateChecker::versionOf(folder.path()), "0") << "not a text";
    ASSERT_TRUE(writeFileAtomically(folder / "Info.json", R"({"CFBundleShortVersionString": "1.9"})"));
    EXPECT_EQ(UpdateChecker::make("http://x", session, loop, folder.path())->current(), "1.9");
}

// The trust anchor (the update site and the maker's key) comes from the environment only in a build
// made for tests; a release build keeps its own whatever the environment says.
TEST(UpdateAnchor, TheEnvironmentCountsOnlyInATestBuild) {
    ScopedEnv site("VORN_UPDATE_SITE", std::string("http://127.0.0.1:9/"));
    ScopedEnv key("VORN_UPDATE_SIGNING_KEY", std::string(64, 'a'));
    // The expected value follows the build's own constant, so the test holds in both kinds of
    // build.
    EXPECT_EQ(UpdateChecker::anchor("VORN_UPDATE_SITE", "https://built.example/"),
              kUpdateAnchorFromEnvironment ? "http://127.0.0.1:9/" : "https://built.example/");
    EXPECT_EQ(UpdateChecker::anchor("VORN_UPDATE_SIGNING_KEY", "built-key"),
              kUpdateAnchorFromEnvironment ? std::string(64, 'a') : "built-key");
    // With the variable removed, the built-in value is used in both kinds of build.
    ScopedEnv unset("VORN_UPDATE_SIGNING_KEY", std::nullopt);
    EXPECT_EQ(UpdateChecker::anchor("VORN_UPDATE_SIGNING_KEY", "built-key"), "built-key");
}

}  // namespace
}  // namespace vorn::test
