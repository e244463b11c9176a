/*
 * Checks who may watch or drive a session from another machine and what that viewer is told. A
 * whois answer gives a peer, the peer's login is compared with the owner's, and the role decides
 * whether typing is allowed and which mode is sent in the hello. Request lines are read strictly,
 * and session records are cut down to a fixed set of keys. These are pure functions over text and
 * JSON, so the tests need no connection.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/agents/LobbyRole.h"
#include "VornCore/agents/RemoteViewer.h"

namespace vorn {
namespace {

using nlohmann::json;
using RemoteViewer::Request;

TEST(LobbyRole, TableOfRoles) {
    struct Row {
        LobbyRole role;
        int raw;
        const char* name;
        bool canType;
        const char* mode;
    };
    // The holder knows two modes where there are four roles: viewer maps to read_only and the
    // other three share driver. The raw numbers rise with the rights, which the comparisons
    // further down rely on, so a new role must be placed by rank.
    const Row rows[] = {{LobbyRole::viewer, 0, "viewer", false, "read_only"},
                        {LobbyRole::driver, 1, "driver", true, "driver"},
                        {LobbyRole::answerer, 2, "answerer", true, "driver"},
                        {LobbyRole::owner, 3, "owner", true, "driver"}};
    for (size_t i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(allCases<LobbyRole>()[i], r.role);
        EXPECT_EQ(rawValue(r.role), r.raw);
        EXPECT_EQ(fromRaw<LobbyRole>(r.raw), r.role);
        EXPECT_EQ(LobbyRoles::name(r.role), r.name);
        EXPECT_EQ(LobbyRoles::fromName(r.name), r.role);
        EXPECT_EQ(LobbyRoles::canType(r.role), r.canType);
        EXPECT_EQ(LobbyRoles::holderMode(r.role), r.mode);
    }
    // Numbers just outside the table on both sides give no role, so a raw value from elsewhere
    // can't become a role that doesn't exist.
    EXPECT_FALSE(fromRaw<LobbyRole>(4));
    EXPECT_FALSE(fromRaw<LobbyRole>(-1));
    EXPECT_FALSE(LobbyRoles::fromName("Owner"));
    EXPECT_TRUE(LobbyRole::owner > LobbyRole::answerer && LobbyRole::answerer > LobbyRole::driver &&
                LobbyRole::driver > LobbyRole::viewer);
}

TEST(LobbyRole, ResolveAndHello) {
    EXPECT_EQ(LobbyRoles::resolve("ann@example.com", "ann@example.com"), LobbyRole::owner);
    EXPECT_FALSE(LobbyRoles::resolve("bob@example.com", "ann@example.com"));
    // The two empty logins are equal, yet no role results. Without this rule an unset owner would
    // match a peer that has no login.
    EXPECT_FALSE(LobbyRoles::resolve("", ""));
    // The hello carries both the holder's mode and the exact role, since driver as a mode alone
    // wouldn't tell an answerer from an owner.
    json hello = LobbyRoles::hello(LobbyRole::answerer, "answerer:viewer:ann@laptop");
    EXPECT_EQ(hello, (json{{"op", "hello"}, {"mode", "driver"}, {"role", "answerer"},
                           {"actor", "answerer:viewer:ann@laptop"}}));
    EXPECT_EQ(LobbyRoles::hello(LobbyRole::viewer, "v")["mode"], "read_only");
}

TEST(RemoteViewer, RequestLines) {
    struct Case {
        const char* line;
        std::optional<Request> request;
    };
    // A list request ignores extra keys, but attach takes just an id of eight lower-case hex
    // digits given as text. Upper case, seven or nine digits and the number 12345678 are refused,
    // though the holder's general id form is wider. Unknown ops and lines that aren't JSON objects
    // give no request.
    const Case cases[] = {
        {R"({"op":"list"})", Request::list()},
        {R"({"op":"list","id":5})", Request::list()},
        {R"({"op":"attach","id":"0c1d2e3f"})", Request::attach("0c1d2e3f")},
        {R"({"op":"attach","id":"0C1D2E3F"})", std::nullopt},
        {R"({"op":"attach","id":"0c1d2e3"})", std::nullopt},
        {R"({"op":"attach","id":"0c1d2e3f0"})", std::nullopt},
        {R"({"op":"attach","id":"0c1d2e3g"})", std::nullopt},
        {R"({"op":"attach","id":12345678})", std::nullopt},
        {R"({"op":"attach"})", std::nullopt},
        {R"({"op":"kill","id":"0c1d2e3f"})", std::nullopt},
        {R"({"op":7})", std::nullopt},
        {R"(["list"])", std::nullopt},
        {"list", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RemoteViewer::request(c.line), c.request) << c.line;
}

TEST(RemoteViewer, PeersFromWhois) {
    struct Case {
        const char* name;
        std::string whois;
        std::optional<RemoteViewer::Peer> peer;
    };
    // The name falls back from ComputedName to Name and then to a question mark, and a
    // ComputedName that isn't text counts as missing. A missing name is tolerated, but an empty
    // login or a Node that isn't an object gives no peer at all.
    const Case cases[] = {
        {"computed name", R"({"UserProfile":{"LoginName":"ann@example.com"},"Node":{"ComputedName":"laptop","Name":"laptop.ts.net."}})",
         RemoteViewer::Peer{"ann@example.com", "laptop"}},
        {"name only", R"({"UserProfile":{"LoginName":"ann@example.com"},"Node":{"Name":"laptop.ts.net."}})",
         RemoteViewer::Peer{"ann@example.com", "laptop.ts.net."}},
        {"no names", R"({"UserProfile":{"LoginName":"ann"},"Node":{"ComputedName":3}})", RemoteViewer::Peer{"ann", "?"}},
        {"empty login", R"({"UserProfile":{"LoginName":""},"Node":{}})", std::nullopt},
        {"no node", R"({"UserProfile":{"LoginName":"ann"}})", std::nullopt},
        {"node not an object", R"({"UserProfile":{"LoginName":"ann"},"Node":"x"})", std::nullopt},
        {"not JSON", "whois: no such peer", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RemoteViewer::peer(c.whois), c.peer) << c.name;
}

TEST(RemoteViewer, ActorsAndAdmission) {
    EXPECT_EQ((RemoteViewer::Peer{"ann@example.com", "laptop"}.actor()), "viewer:ann@laptop");
    // The actor uses the login up to its at sign. A leading at sign is skipped first, as cutting
    // there would leave an empty name.
    EXPECT_EQ((RemoteViewer::Peer{"@ann@example.com", "laptop"}.actor()), "viewer:ann@laptop");
    EXPECT_EQ((RemoteViewer::Peer{"ann", "laptop"}.actor()), "viewer:ann@laptop");
    EXPECT_TRUE(RemoteViewer::allowed({"ann@example.com", "x"}, "ann@example.com"));
    // Logins are compared exactly, so a difference in case is enough to refuse, and two empty
    // logins don't match here either.
    EXPECT_FALSE(RemoteViewer::allowed({"ann@example.com", "x"}, "Ann@example.com"));
    EXPECT_FALSE(RemoteViewer::allowed({"", "x"}, ""));
    EXPECT_EQ(RemoteViewer::port, 7475);
}

TEST(RemoteViewer, SummaryKeepsOnlyListedKeys) {
    // Keys are copied from a fixed list, so a key added to the record later stays out of the
    // summary until it is listed.
    EXPECT_EQ(RemoteViewer::summary({{"id", "0c1d2e3f"}, {"pid", 42}, {"command", {"zsh"}}, {"schema", 2}}),
              (json{{"id", "0c1d2e3f"}, {"pid", 42}}));
    // This record holds the listed keys plus holder_pid, which must vanish. The null crew is kept
    // as null, so a present key with no value differs from an absent one.
    json record = {{"id", "a"}, {"crew", nullptr}, {"cwd", "/w"}, {"pid", 1}, {"lane", "raw"}, {"holder", "quon-hold 1"},
                   {"state", "working"}, {"agent_state", "IDLE"}, {"viewers", 2}, {"created_at", 1.5}, {"holder_pid", 9}};
    json expected = record;
    expected.erase("holder_pid");
    EXPECT_EQ(RemoteViewer::summary(record), expected);
    EXPECT_EQ(RemoteViewer::summary(json::object()), json::object());
    // A record that isn't an object still gives an empty object, so callers get the same shape
    // back.
    EXPECT_EQ(RemoteViewer::summary(json::array()), json::object());
}

}  // namespace
}  // namespace vorn
