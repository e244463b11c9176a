// The API client against a loopback API and a stub keychain tool: every token reason, the re-read
// after a refused token, one retry only, the order of the merge, paging and its cap, transport
// failures in each phase, redirects, the https rule, the summary line and the presence cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/base/Log.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "tests/VornCore/cloudflare/CloudflareFixtures.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using Reply = LoopbackHTTPServer::Reply;
using Request = LoopbackHTTPServer::Request;

// A file that does not exist gives an empty string, so a test can look for the absence of a log
// line or count no keychain calls without checking for the file first.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The section an API request asks for: the REST path after /client/v4 without its query, or the
// GraphQL dataset of the body.
std::string sectionOf(const Request& r) {
    // Without the query, the pages of one list fall under one section:
    // "/client/v4/zones?per_page=50" and its later pages all become "zones".
    std::string path = r.path.substr(0, r.path.find('?'));
    const std::string prefix = "/client/v4";
    if (path.rfind(prefix, 0) == 0) path = path.substr(prefix.size());
    if (path != "/graphql") {
        if (path == "/accounts" || path == "/zones") return path.substr(1);
        // The last segment names the list, whatever account id stands before it.
        return path.substr(path.rfind('/') + 1);  // scripts, projects, buckets, database, namespaces, tunnels, subscriptions
    }
    // The first needle found in the body wins. The workers dataset is asked for twice and told
    // apart by its limit; the comma after 100 keeps that needle from matching 1000 as well.
    const std::pair<const char*, const char*> datasets[] = {
        {"zoneTag_in", "zone-traffic"},           {"httpRequests1dGroups", "account-traffic"},
        {"workersInvocationsAdaptive(limit:100,", "invocations"}, {"workersInvocationsAdaptive(limit:1000", "workers-month"},
        {"r2StorageAdaptiveGroups", "r2-storage"}, {"r2OperationsAdaptiveGroups", "r2-ops"},
        {"d1AnalyticsAdaptiveGroups", "d1-rows"}, {"d1StorageAdaptiveGroups", "d1-storage"},
        {"kvOperationsAdaptiveGroups", "kv-ops"},
    };
    for (const auto& [needle, name] : datasets)
        if (r.body.find(needle) != std::string::npos) return name;
    // No answer is registered under this name, so an unknown query meets the 404 in route().
    return "graphql?";
}

// A stand-in for the Cloudflare API: each section answers its recorded shape unless a test says
// otherwise; pages of a list are asked for with "page=N".
struct FakeAPI {
    // Guards the answers and the counts, which the server's handler uses while the test sets and
    // reads them from its own thread.
    std::mutex mutex;
    std::map<std::string, std::function<Reply(const Request&)>> answers;
    std::map<std::string, int> asked;
    double parallelDelay = 0;  // every answer after "/accounts" and the zones waits this long

    FakeAPI() {
        // The fixture file is read once, when the handler is made, and its text is kept in the
        // handler for later requests.
        auto fixture = [](const char* name) { return [body = cloudflareFixture(name)](const Request&) { return Reply{200, body}; }; };
        answers["accounts"] = fixture("accounts.json");
        answers["zones"] = fixture("zones.json");
        answers["scripts"] = fixture("workers.json");
        answers["projects"] = fixture("pages.json");
        answers["buckets"] = fixture("buckets.json");
        answers["database"] = fixture("databases.json");
        answers["namespaces"] = fixture("namespaces.json");
        answers["tunnels"] = fixture("tunnels.json");
        answers["subscriptions"] = fixture("subscriptions.json");
        answers["account-traffic"] = fixture("graphql-account-traffic.json");
        answers["zone-traffic"] = fixture("graphql-zone-traffic.json");
        answers["invocations"] = fixture("graphql-invocations.json");
        // These datasets answer in the right form but without rows, so a test that does not care
        // about them sees no denied section.
        for (const char* other : {"workers-month", "r2-storage", "r2-ops", "d1-rows", "d1-storage", "kv-ops"})
            answers[other] = [](const Request&) { return Reply{200, R"({"data":{"viewer":{"accounts":[{}]}}})"}; };
    }
    Reply route(const Request& r) {
        const std::string section = sectionOf(r);
        std::function<Reply(const Request&)> answer;
        {
            // The handler is copied out under the lock and run after it is released; held longer,
            // the lock would make the parallel requests wait for one another.
            std::lock_guard lock(mutex);
            ++asked[section];
            auto found = answers.find(section);
            if (found != answers.end()) answer = found->second;
        }
        // A section without a handler gets an HTML page, which does not parse as JSON.
        Reply reply = answer ? answer(r) : Reply{404, "<html>not here</html>"};
        // The two requests made in order are left out, so the delay stretches the parallel phase
        // alone.
        if (section != "accounts" && section != "zones") reply.delaySeconds += parallelDelay;
        return reply;
    }
    void set(const std::string& section, std::function<Reply(const Request&)> answer) {
        // The new handler counts from the next request on; a request already past the lookup keeps
        // the copy it took.
        std::lock_guard lock(mutex);
        answers[section] = std::move(answer);
    }
    void set(const std::string& section, Reply reply) {
        set(section, [reply](const Request&) { return reply; });
    }
    int count(const std::string& section) {
        std::lock_guard lock(mutex);
        // A section never asked for is entered here with zero, so the count can be read without a
        // check.
        return asked[section];
    }
};

// The member order matters. HOME points at the temporary directory before the constructor body
// runs, and the server, whose handler calls into api, is declared after it and so destroyed before
// it.
struct CloudflareClientTest : ::testing::Test {
    TempDir home{"vorn-cloudflare"};
    ScopedEnv homeEnv{"HOME", home.path()};
    FakeAPI api;
    LoopbackHTTPServer server{[this](const Request& r) { return api.route(r); }};
    RunLoop loop;
    std::string tool = home / "security";

    CloudflareClientTest() {
        // Preferences and log are shared by the whole process; they are reset once HOME has
        // changed, and again at the end, so nothing carries over between tests.
        UserDefaults::resetStandard();
        Log::resetForTesting();
        // The default token ends in a line feed, which the client has to strip before it builds
        // the header.
        keychain("printf 'tok-123\\n'");
    }
    ~CloudflareClientTest() override {
        Log::resetForTesting();
        UserDefaults::resetStandard();
    }

    // The stub keychain tool: logs its arguments, then runs `script`.
    void keychain(const std::string& script, bool executable = true) {
        // The script is written anew on each call, but security.calls is only appended to, so
        // calls add up over several scripts unless a test removes the file.
        std::ofstream(tool, std::ios::trunc) << "#!/bin/sh\necho \"$*\" >> \"" << home / "security.calls" << "\"\n"
                                             << script << "\n";
        ::chmod(tool.c_str(), executable ? 0700 : 0600);
    }
    std::shared_ptr<CloudflareAPIClient> client(std::string base = "", double requestTimeout = 20) {
        CloudflareAPIClient::Settings s;
        s.apiBase = base.empty() ? server.url() : base;
        s.securityTool = tool;
        // One second keeps the hanging tool case short.
        s.securityTimeout = 1;
        s.requestTimeout = requestTimeout;
        return std::make_shared<CloudflareAPIClient>(loop, s);
    }
    Cloudflare::Snapshot read(CloudflareAPIClient& c) {
        std::optional<Cloudflare::Snapshot> got;
        c.fetch([&](Cloudflare::Snapshot s) { got = std::move(s); });
        // The answer arrives through the loop, so the wait runs the loop between checks. If 30
        // seconds pass without one, the expectation fails and an empty snapshot is returned.
        EXPECT_TRUE(eventually([&] { return got.has_value(); }, 30, [&] { loop.runOnce(0.05); }));
        return got.value_or(Cloudflare::Snapshot{});
    }
    std::string log() { return slurp(home / "Library/Logs/Vorn/vorn.log"); }
    int keychainCalls() {
        std::istringstream lines(slurp(home / "security.calls"));
        int n = 0;
        // Only runs whose arguments contain " -w" are counted; other runs of the tool are logged
        // too but left out.
        for (std::string line; std::getline(lines, line);) n += line.find(" -w") != std::string::npos;
        return n;
    }
};

TEST_F(CloudflareClientTest, EveryTokenReasonAndNoRequestWithoutAToken) {
    struct Case {
        const char* what;
        std::string script;
        bool executable;
        std::string reason;
    };
    // The last two codes do not come from the scripts: sleep 10 outlasts the one-second limit and
    // is reported as 124, and a file without its execute bit as 126.
    const Case cases[] = {
        {"no item", "exit 44", true, "no CLOUDFLARE_API_TOKEN in the Keychain"},
        {"locked", "exit 36", true, "Keychain locked"},
        {"no Secret Service", "exit 53", true, "no Secret Service on this desktop to keep the token in"},
        {"another failure", "exit 3", true, "Keychain read failed (security exit 3)"},
        {"hangs past the limit", "sleep 10", true, "Keychain read failed (security exit 124)"},
        {"cannot start", "exit 0", false, "Keychain read failed (security exit 126)"},
    };
    for (const auto& c : cases) {
        keychain(c.script, c.executable);
        // A new client for each case, so nothing learnt from the tool before can answer for it.
        auto cf = client();
        const auto s = read(*cf);
        EXPECT_EQ(s.denied, (std::map<std::string, std::string>{{"TOKEN", c.reason}})) << c.what;
        EXPECT_FALSE(s.account) << c.what;
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(log().find("cloudflare:"), std::string::npos) << "early returns write no log line";
}

TEST_F(CloudflareClientTest, FullReadMergesInOrderWithTheTokenOnlyInItsHeader) {
    // The delay holds the parallel answers open long enough to overlap; without it quick replies
    // could finish one by one and mostAtOnce() would stay low.
    api.parallelDelay = 0.2;
    auto cf = client();
    const auto s = read(*cf);
    const auto requests = server.requests();
    // Sixteen is seven REST lists (scripts, projects, buckets, database, namespaces, tunnels,
    // subscriptions) plus nine GraphQL datasets, each asked once because the fixtures have a
    // single page.
    ASSERT_EQ(requests.size(), 18u) << "two in order, then sixteen together";
    EXPECT_EQ(requests[0].path, "/client/v4/accounts");
    EXPECT_EQ(requests[1].path, "/client/v4/zones?per_page=50");
    for (const auto& r : requests) {
        EXPECT_EQ(r.headers.at("authorization"), "Bearer tok-123") << r.path << ": the line feed is gone";
        if (r.method == "POST") {
            EXPECT_EQ(r.headers.at("content-type"), "application/json") << r.path;
            EXPECT_EQ(r.path, "/client/v4/graphql");
        }
    }
    EXPECT_GE(server.mostAtOnce(), 8) << "the parallel phase is sent at once";
    ASSERT_TRUE(s.account);
    EXPECT_EQ(s.account->name, "Relay Works");
    EXPECT_EQ(s.zones.size(), 3u);
    EXPECT_EQ(s.workers.size(), 5u);
    EXPECT_EQ(s.tunnels.size(), 3u);
    EXPECT_EQ(s.traffic.size(), 3u);
    EXPECT_TRUE(s.plans.workersPaid());
    // The message names the first denied section if there is one, which is where to start when
    // this fails.
    EXPECT_TRUE(s.denied.empty()) << s.denied.begin()->first;
    const std::string written = log();
    EXPECT_NE(written.find("cloudflare: 3 zones, 5 workers, 3 pages, 3 tunnels\n"), std::string::npos) << written;
    // The token may be in the request headers but must not reach the log or the preferences file.
    EXPECT_EQ(written.find("tok-123"), std::string::npos);
    EXPECT_EQ(slurp(home / "Library/Preferences/com.telvane.vorn.json").find("tok-123"), std::string::npos);
}

TEST_F(CloudflareClientTest, RefusedTokenIsReadAgainOnceAndRetriedOnce) {
    struct Case {
        const char* what;
        std::string keychainScript;  // $n is the run number
        std::vector<std::string> accountAnswers;
        int accountRequests, keychainReads;
        std::map<std::string, std::string> denied;
        bool account;
    };
    const std::string refused = cloudflareFixture("refused-one.json");
    const std::string invalid = cloudflareFixture("refused-two.json");
    const std::string other = R"({"success":false,"errors":[{"code":7003,"message":"Could not route"}]})";
    const std::string ok = cloudflareFixture("accounts.json");
    // In the first case run 1 gives tok-1, which is refused, run 2 gives tok-2, which is accepted:
    // two account requests and two keychain reads. The third case has a further refusal ready, so
    // a second retry would show as a third request.
    const Case cases[] = {
        {"replaced token works", "printf 'tok-%s\\n' \"$n\"", {refused, ok}, 2, 2, {}, true},
        {"9109 also counts", "printf 'tok-%s\\n' \"$n\"", {invalid, ok}, 2, 2, {}, true},
        {"still refused: one retry only", "printf 'tok\\n'", {refused, refused, refused}, 2, 2,
         {{"ACCOUNT", "10000 Authentication error"}}, false},
        {"re-read fails: the keychain's reason", "[ \"$n\" = 1 ] && { printf 'tok\\n'; exit 0; }; exit 44", {refused, ok},
         1, 2, {{"TOKEN", "no CLOUDFLARE_API_TOKEN in the Keychain"}}, false},
        {"another code: no retry", "printf 'tok\\n'", {other, ok}, 1, 1, {{"ACCOUNT", "7003 Could not route"}}, false},
    };
    for (const auto& c : cases) {
        // Both files go, so that the number of reads and the run number start from nothing in each
        // case.
        fs::remove(home / "security.calls");
        fs::remove(home / "runs");
        // Each run of the tool is a new process, so its number is kept in a file; with no file
        // yet, cat fails, 0 is taken and n becomes 1.
        keychain("n=$(( $(cat " + home / "runs" + " 2>/dev/null || echo 0) + 1 )); echo $n > " + home / "runs" + "\n" +
                 c.keychainScript);
        // The handler stays in api after this pass of the loop ends, so it shares ownership of the
        // answers and the counter instead of referring to locals.
        auto answers = std::make_shared<std::vector<std::string>>(c.accountAnswers);
        auto seen = std::make_shared<std::atomic<int>>(0);
        api.set("accounts", [answers, seen](const Request&) {
            const int i = (*seen)++;
            // Past the end the last answer is repeated, so a request too many shows up in the
            // count instead of throwing in the server's handler.
            return Reply{200, answers->at(std::min<std::size_t>(i, answers->size() - 1))};
        });
        api.set("zones", Reply{200, R"({"success":true,"result":[]})"});
        auto cf = client();
        const auto s = read(*cf);
        EXPECT_EQ(seen->load(), c.accountRequests) << c.what;
        EXPECT_EQ(keychainCalls(), c.keychainReads) << c.what;
        // A missing label is compared as an empty string, which fails with the case's name where
        // at() alone would throw.
        for (const auto& [label, reason] : c.denied) EXPECT_EQ(s.denied.count(label) ? s.denied.at(label) : "", reason) << c.what;
        EXPECT_EQ(s.account.has_value(), c.account) << c.what;
        if (c.denied.empty()) {
            EXPECT_TRUE(s.denied.empty()) << c.what;
        }
    }
    const auto last = server.requests();
    EXPECT_EQ(last.back().headers.at("authorization"), "Bearer tok") << "never an empty bearer after a failed re-read";
}

TEST_F(CloudflareClientTest, NoAccountNoZonesAndTheLaterLabel) {
    // A successful reply with an empty list is not a refusal: nothing is denied, the zones are
    // still read, and the read ends after those two requests.
    api.set("accounts", Reply{200, R"({"success":true,"result":[]})"});
    auto first = client();
    auto s = read(*first);
    EXPECT_FALSE(s.account);
    EXPECT_EQ(s.zones.size(), 3u);
    EXPECT_TRUE(s.denied.empty());
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(log().find("cloudflare:"), std::string::npos) << "no account: no summary line";

    api.set("accounts", Reply{200, cloudflareFixture("accounts.json")});
    api.set("zones", Reply{200, R"({"success":true,"result":[]})"});
    // Both worker queries report under the label WORKER ANALYTICS. The month is merged after the
    // invocations, so its reason is the one that stays.
    api.set("invocations", Reply{200, R"({"errors":[{"message":"invocations refused"}]})"});
    api.set("workers-month", Reply{200, R"({"errors":[{"message":"month refused"}]})"});
    auto second = client();
    s = read(*second);
    // The server has kept the first client's two requests. The second makes two in order and 16 -
    // 1 = 15 together.
    EXPECT_EQ(server.requests().size(), 2u + 2u + 15u) << "no zones: the zone traffic is not asked";
    EXPECT_EQ(api.count("zone-traffic"), 0);
    EXPECT_FALSE(s.denied.count("ZONE ANALYTICS"));
    EXPECT_EQ(s.denied.at("WORKER ANALYTICS"), "month refused");
    // With the invocations refused the workers are still listed, and their request counts stay at
    // zero.
    for (const auto& w : s.workers) EXPECT_EQ(w.requests, 0) << w.name;
    EXPECT_NE(log().find("cloudflare: 0 zones, 5 workers, 3 pages, 3 tunnels \u00b7 denied WORKER ANALYTICS"),
              std::string::npos);
}

TEST_F(CloudflareClientTest, TransportFailuresInEachPhase) {
    // Both requests of the first phase fail and each is reported under its own label; the parallel
    // phase adds no label, as no account is known.
    auto unreachable = client("http://127.0.0.1:1");
    auto s = read(*unreachable);
    EXPECT_EQ(s.denied.at("ACCOUNT"), "0 Could not connect to the server.");
    EXPECT_EQ(s.denied.at("ZONES"), "0 Could not connect to the server.");
    EXPECT_EQ(s.denied.size(), 2u);
    EXPECT_EQ(log().find("cloudflare:"), std::string::npos);

    api.set("buckets", Reply{200, "", 0, true});
    api.set("kv-ops", Reply{200, "", 0, true});
    // The two scripted replies never come in time, so the client's limit is cut from 20 seconds to
    // one.
    auto slow = client("", 1);
    s = read(*slow);
    EXPECT_EQ(s.denied.at("R2"), "0 The request timed out.");
    // A REST failure carries a code before its text, 0 for transport; a GraphQL failure carries
    // the text alone.
    EXPECT_EQ(s.denied.at("KV ANALYTICS"), "The request timed out.");
    EXPECT_EQ(s.denied.size(), 2u);
    // A section that fails in the parallel phase leaves the rest of the snapshot in place.
    EXPECT_EQ(s.zones.size(), 3u);

    // The reason comes from the body that cannot be parsed, not from the status: the 502 page and
    // the empty 200 reply both read "not JSON".
    api.set("buckets", Reply{502, cloudflareFixture("error-page.html")});
    api.set("kv-ops", Reply{200, ""});
    auto html = client();
    s = read(*html);
    EXPECT_EQ(s.denied.at("R2"), "not JSON");
    EXPECT_EQ(s.denied.at("KV ANALYTICS"), "not JSON");
}

TEST_F(CloudflareClientTest, ListsAreFollowedAcrossPagesUpToTheCap) {
    const std::string page1 = cloudflareFixture("zones-page1.json"), page2 = cloudflareFixture("zones-page2.json");
    api.set("zones", [&](const Request& r) {
        // The first request carries only "per_page=50", which contains neither "page=2" nor
        // "page=3", so it falls through to the first page.
        if (r.path.find("page=3") != std::string::npos)
            return Reply{200, R"({"success":true,"result":[{"id":"z5","name":"0.example"}]})"};
        return Reply{200, r.path.find("page=2") != std::string::npos ? page2 : page1};
    });
    api.set("database", [](const Request&) {
        // The reply claims 25 pages and holds one row on each, so the number of rows read equals
        // the number of pages asked for: 20.
        return Reply{200, R"({"success":true,"result":[{"uuid":"d","name":"d","file_size":1}],"result_info":{"total_pages":25}})"};
    });
    auto cf = client();
    const auto s = read(*cf);
    std::vector<std::string> names;
    for (const auto& z : s.zones) names.push_back(z.name);
    // "0.example" arrives on the third page yet stands first, so the zones are sorted after the
    // pages have been joined.
    EXPECT_EQ(names, (std::vector<std::string>{"0.example", "a.example", "b.example", "c.example", "m.example"}));
    EXPECT_EQ(api.count("zones"), 3);
    EXPECT_EQ(api.count("database"), 20) << "at most twenty pages";
    EXPECT_EQ(s.databases.size(), 20u);
    EXPECT_NE(log().find("W cloudflare: D1 lists 25 pages; only the first 20 are read"), std::string::npos) << log();
}

TEST_F(CloudflareClientTest, TheTokenGoesNowhereElse) {
    // This server would give a perfectly good account list, so a followed redirect would show both
    // in its requests and in the snapshot.
    LoopbackHTTPServer elsewhere{[](const Request&) { return Reply{200, cloudflareFixture("accounts.json")}; }};
    api.set("accounts", Reply{302, "", 0, false, {{"Location", elsewhere.url("/client/v4/accounts")}}});
    auto cf = client();
    auto s = read(*cf);
    EXPECT_TRUE(elsewhere.requests().empty()) << "a redirect is not followed";
    // The redirect itself is taken as the answer, and its empty body is not JSON.
    EXPECT_EQ(s.denied.at("ACCOUNT"), "not JSON");

    // The last address only begins like the loopback one; its host is a longer name, so the whole
    // host has to be compared, not a prefix.
    for (const std::string base : {"http://api.example.com", "ftp://127.0.0.1", "http://127.0.0.1.example.com"}) {
        auto plain = client(base);
        s = read(*plain);
        EXPECT_EQ(s.denied.at("ACCOUNT"), "0 the API address is not https") << base;
        EXPECT_EQ(s.denied.at("ZONES"), "0 the API address is not https") << base;
    }
    EXPECT_TRUE(CloudflareAPIClient::trustedBase("https://api.cloudflare.com"));
    // Plain http is accepted for a loopback host, with a port or in IPv6 brackets, which is what
    // lets these tests use a local server.
    EXPECT_TRUE(CloudflareAPIClient::trustedBase("http://localhost:8080"));
    EXPECT_TRUE(CloudflareAPIClient::trustedBase("http://[::1]:8080"));
    // What stands before the @ is user information, and the host after it merely starts with
    // 127.0.0.1.
    EXPECT_FALSE(CloudflareAPIClient::trustedBase("http://user@127.0.0.1.evil:80"));
}

// What the keychain tool's status says about a token: stored (0), stored behind a locked keychain
// (36, so the tile opens and says "Keychain locked"), missing (44), missing with no Secret Service to
// store it in (53) or unknown (anything else).
TEST(CloudflarePresence, ALockedKeychainStillHoldsTheToken) {
    TempDir dir{"vorn-cloudflare-presence"};
    const std::string tool = dir / "security";
    struct Case {
        int status;
        bool present, noStore;
    };
    for (const auto& [status, present, noStore] :
         std::vector<Case>{{0, true, false}, {36, true, false}, {44, false, false}, {53, false, true}, {1, false, false}}) {
        std::ofstream(tool) << "#!/bin/sh\nexit " << status << "\n";
        ::chmod(tool.c_str(), 0700);
        // Each status gets a client of its own, since a cached answer would otherwise stand in for
        // the next one.
        RunLoop loop(std::make_shared<ManualClock>());
        CloudflareAPIClient::Settings s;
        // A name under .invalid never resolves; the presence check runs the keychain tool and
        // needs no API.
        s.apiBase = "https://api.invalid";
        s.securityTool = tool;
        auto cf = std::make_shared<CloudflareAPIClient>(loop, s);
        std::optional<bool> answer;
        cf->tokenPresentThen([&](bool found) { answer = found; });
        EXPECT_TRUE(eventually([&] { return answer.has_value(); }, 10, [&] { loop.runOnce(0.05); }));
        EXPECT_EQ(answer, present) << "exit " << status;
        EXPECT_EQ(cf->noSecretService(), noStore) << "exit " << status;
    }
}

TEST(CloudflarePresence, CachedForThirtySecondsOnTheLoopClock) {
    TempDir dir{"vorn-cloudflare-presence"};
    const std::string tool = dir / "security";
    std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
    ::chmod(tool.c_str(), 0700);
    // This clock moves only when told to, so the real time the tool takes does not age the cached
    // answer.
    auto clock = std::make_shared<ManualClock>();
    RunLoop loop(clock);
    CloudflareAPIClient::Settings s;
    s.apiBase = "https://api.invalid";
    s.securityTool = tool;
    auto cf = std::make_shared<CloudflareAPIClient>(loop, s);
    EXPECT_EQ(cf->securityRuns(), 0) << "nothing is asked before someone asks";
    std::optional<bool> answer;
    cf->tokenPresentThen([&](bool present) { answer = present; });
    EXPECT_TRUE(eventually([&] { return answer.has_value(); }, 10, [&] { loop.runOnce(0.05); }));
    EXPECT_EQ(answer, true);
    EXPECT_EQ(cf->securityRuns(), 1);
    clock->advance(10);
    EXPECT_TRUE(cf->tokenPresent());
    // Waiting for idle lets a check that had been started finish, so an unwanted second run could
    // not slip past the count.
    cf->waitIdle();
    EXPECT_EQ(cf->securityRuns(), 1) << "10 s later: the cached answer";
    // 10 + 21 = 31 seconds since the first answer, just past the thirty it is kept for.
    clock->advance(21);
    EXPECT_TRUE(cf->tokenPresent()) << "the last answer while the new check runs";
    cf->waitIdle();
    EXPECT_EQ(cf->securityRuns(), 2) << "31 s later: checked again, off the caller's thread";
}

}  // namespace
}  // namespace vorn::test
