// vorn with a temporary HOME, a token in the keychain stand-in and the API at a loopback server:
// `cloudflare open` reads the account and the desk's screenshot shows the dashboard; the log has the
// summary line; the token is in no log and no preferences file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "e2e/ProgramRun.h"
#include "support/LoopbackHTTPServer.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;
using Reply = test::LoopbackHTTPServer::Reply;

std::string fixture(const std::string& name) {
    return readWholeFile(std::string(VORN_FIXTURES_DIR) + "/cloudflare/" + name).value_or("");
}

// Every REST list answers its recorded shape, except the subscriptions, which are refused.
Reply api(const test::LoopbackHTTPServer::Request& r) {
    if (r.headers.count("authorization") == 0 || r.headers.at("authorization") != "Bearer tok-e2e")
        return {403, fixture("refused-one.json")};
    const std::string path = r.path.substr(0, r.path.find('?'));
    const std::pair<const char*, const char*> rest[] = {
        {"/client/v4/accounts", "accounts.json"},  {"/zones", "zones.json"},       {"/workers/scripts", "workers.json"},
        {"/pages/projects", "pages.json"},         {"/r2/buckets", "buckets.json"}, {"/d1/database", "databases.json"},
        {"/storage/kv/namespaces", "namespaces.json"}, {"/tunnels", "tunnels.json"},
    };
    if (path.size() >= 14 && path.compare(path.size() - 14, 14, "/subscriptions") == 0)
        return {403, fixture("refused-one.json")};
    if (path == "/client/v4/graphql") {
        if (r.body.find("zoneTag_in") != std::string::npos) return {200, fixture("graphql-zone-traffic.json")};
        if (r.body.find("httpRequests1dGroups") != std::string::npos) return {200, fixture("graphql-account-traffic.json")};
        if (r.body.find("workersInvocationsAdaptive(limit:100,") != std::string::npos)
            return {200, fixture("graphql-invocations.json")};
        return {200, R"({"data":{"viewer":{"accounts":[{}]}}})"};
    }
    for (const auto& [suffix, name] : rest) {
        const std::string s = suffix;
        if (path == s || (path.size() > s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0))
            return {200, fixture(name)};
    }
    return {404, "<html></html>"};
}

bool near(const Color& a, const Color& b, double tol = 0.1) {
    return std::abs(a.red - b.red) < tol && std::abs(a.green - b.green) < tol && std::abs(a.blue - b.blue) < tol;
}

// A temporary HOME whose preferences send the API to the loopback server, and the keychain stand-in.
struct CloudflareEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-cf-e2e"};
    test::ScopedEnv env{"HOME", home.path()};
    // A desk of its own: the tile is the only window, so the layout gives it room to draw.
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    test::LoopbackHTTPServer server{api};
    const std::string tool = std::string(VORN_BIN_DIR) + "/vorn-security";
    // The token is kept in a Secret Service of the test's own (gnome-keyring on a private bus).
    test::PrivateSessionBus bus{home.path()};
    test::PrivateKeyring keyring{bus, home.path(), "keyring-password"};
    test::ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};

    CloudflareEndToEnd() {
        Paths::makeDirectories(Paths::parent(Paths::preferencesFile()));
        EXPECT_TRUE(writeFileAtomically(Paths::preferencesFile(), json{{"cloudflare.api", server.url()}}.dump() + "\n"));
    }
    // The keychain stand-in run with these words; its exit status.
    int keychain(const std::vector<std::string>& words) { return test::run_program(tool, words, {}).code; }
    // Stores the token once the keyring answers (until its daemon owns its name the tool says 53).
    int storeToken(const std::string& token) {
        int code = -1;
        test::eventually([&] {
            code = keychain({"add-generic-password", "-s", "CLOUDFLARE_API_TOKEN", "-a", "me", "-w", token});
            return code != 53;
        }, 20);
        return code;
    }
};

TEST_F(CloudflareEndToEnd, OpenReadsTheAccountAndTheScreenshotShowsTheDashboard) {
    ASSERT_EQ(storeToken("tok-e2e"), 0);

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; }, 30)) << vorn.log();
    // The keychain is asked at start, off the main thread; `open` acts on its answer.
    // A busy desk may answer a verb late or not at all: only a whole JSON answer counts.
    auto cloudflareStatus = [&] {
        json answer = json::parse(test::run_program(test::kVornHelper, {"cloudflare", "status"}, {}).out, nullptr, false);
        return answer.is_object() ? answer : json::object();
    };
    ASSERT_TRUE(test::eventually([&] { return cloudflareStatus().value("token_present", false); }, 20)) << vorn.log();
    auto opened = test::run_program(test::kVornHelper, {"cloudflare", "open"}, {});
    ASSERT_EQ(opened.code, 0) << opened.out << opened.err;
    ASSERT_TRUE(test::eventually([&] {
        return vorn.log().find("cloudflare: 3 zones, 5 workers, 3 pages, 3 tunnels \u00b7 denied BILLING") !=
               std::string::npos;
    }, 30)) << vorn.log();

    json status;
    ASSERT_TRUE(test::eventually([&] { return !(status = cloudflareStatus()).empty(); }, 20));
    EXPECT_EQ(status["open"], true);
    EXPECT_EQ(status["account"], "Relay Works");
    EXPECT_EQ(status["meters"].size(), 9u);
    EXPECT_EQ(status["denied"]["BILLING"], "10000 Authentication error");

    json frame;
    // The tile may still be sliding into its slot: its frame is read again with every picture.
    auto tileFrame = [&] {
        frame = json();
        json state = vorn.ask({{"cmd", "state"}});
        for (const auto& w : state["windows"])
            if (w["title"] == "VORN\u00b7CLOUDFLARE" && w["frame"][2].get<double>() > 400) frame = w["frame"];
        return frame.is_array();
    };
    ASSERT_TRUE(test::eventually(tileFrame, 20)) << vorn.log();
    // The header bar in accent 1 and the EDGE block amber (one section refused): both somewhere in
    // the tile's picture once the read has been drawn.
    bool amberEdge = false, drawn = false;
    std::string lastShot;
    ASSERT_TRUE(test::eventually([&] {
        if (!tileFrame()) return false;
        json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}, {"scale", 1}});
        if (shot["ok"] != true) return false;
        lastShot = shot["files"][0].get<std::string>();
        auto image = Image::load(lastShot);
        if (!image) return false;
        const Bitmap& b = image->bitmap();
        const double x = frame[0], y = frame[1], w = frame[2], h = frame[3];
        drawn = b.pixel(int(x + 60), int(y + 26)).luma() > 0.2;
        amberEdge = false;
        for (int px = int(x + w * 0.36); px < int(x + w) && !amberEdge; px += 4)
            for (int py = int(y + 100); py < int(y + std::min(h, 400.0)) && !amberEdge; py += 4)
                amberEdge = near(b.pixel(px, py), Color::rgb(1.0, 176.0 / 255.0, 0.0));
        return drawn && amberEdge;
    }, 20)) << "header drawn " << drawn << ", amber EDGE " << amberEdge << " in " << lastShot << " at " << frame.dump();

    EXPECT_EQ(vorn.log().find("tok-e2e"), std::string::npos);
    EXPECT_EQ(readWholeFile(Paths::preferencesFile()).value_or("").find("tok-e2e"), std::string::npos);
}

// What stands between the user and the account is said on the tile: a locked keychain opens the
// tile with "Keychain locked" (not "no token" and a refusal to open) and how to unlock it, and once unlocked, a token the
// API refuses shows the refusal rather than an empty account on a free plan.
TEST_F(CloudflareEndToEnd, ALockedKeychainAndARefusedTokenShowOnTheTile) {
    // The keyring's own unlock needs its password prompt on a desktop: the plain file the user may
    // name instead locks and unlocks from the command line alone.
    test::ScopedEnv plainFile{"VORN_KEYCHAIN_PLAIN_FILE", "1"};
    ASSERT_EQ(storeToken("tok-stale"), 0);
    ASSERT_EQ(keychain({"lock-keychain"}), 0);

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; }, 30)) << vorn.log();
    auto cloudflare = [&](const std::string& verb) {
        json answer = json::parse(test::run_program(test::kVornHelper, {"cloudflare", verb}, {}).out, nullptr, false);
        return answer.is_object() ? answer : json::object();
    };
    auto tileSays = [&](const std::string& wanted) {
        for (const auto& window : vorn.ask({{"cmd", "texts"}}).value("windows", json::array()))
            for (const auto& text : window.value("texts", json::array()))
                if (text.value("text", "") == wanted) return true;
        return false;
    };
    ASSERT_TRUE(test::eventually([&] { return cloudflare("status").value("token_present", false); }, 20))
        << "a locked keychain still holds the token";
    ASSERT_TRUE(test::eventually([&] { return cloudflare("open").value("open", false); }, 20)) << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return tileSays("NO SUBSPACE LINK \u2014 KEYCHAIN LOCKED"); }, 20)) << vorn.log();
    // The token is in the keychain already: the tile says to unlock it, not to store one.
    EXPECT_TRUE(tileSays("UNLOCK YOUR LOGIN KEYCHAIN (THE TOKEN IS ALREADY IN IT), THEN REFRESH:"));
    EXPECT_TRUE(tileSays(tool + " unlock-keychain")) << "the command names the keychain tool this machine has";
    EXPECT_FALSE(tileSays("STORE AN API TOKEN (READ-ONLY IS ENOUGH) IN YOUR LOGIN KEYCHAIN, THEN REFRESH:"));

    ASSERT_EQ(keychain({"unlock-keychain"}), 0);
    EXPECT_TRUE(cloudflare("refresh").value("open", false));
    EXPECT_TRUE(test::eventually([&] { return tileSays("NO SUBSPACE LINK \u2014 10000 AUTHENTICATION ERROR"); }, 30))
        << vorn.log();
    EXPECT_FALSE(tileSays("FREE PLAN \u00b7 DAILY LIMITS"));
    EXPECT_EQ(vorn.log().find("tok-stale"), std::string::npos);
}

}  // namespace
}  // namespace vorn
