// The remote-session server of the running program, for real, in a private network namespace whose
// loopback carries tailnet-style addresses: vorn binds 100.64.0.1:7475, the owner's other machine
// (100.64.0.2) lists and attaches to a real holder session, another user's machine (100.64.0.3) is
// turned away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

// Why namespaces cannot be used here, or nothing when they can.
std::optional<std::string> namespacesUnavailable() {
    if (::geteuid() != 0) return "needs root for a private network namespace";
    if (::access("/usr/bin/unshare", X_OK) != 0) return "no unshare";
    auto probe = test::run_program("/usr/bin/unshare", {"-n", "ip", "link", "set", "lo", "up"}, {});
    if (probe.code != 0) return "private network namespaces are unavailable: " + probe.err;
    auto python = test::run_program("/bin/sh", {"-c", "command -v python3"}, {});
    if (python.code != 0) return "no python3 for the peers";
    return std::nullopt;
}

json readJson(const std::string& path) {
    return json::parse(readWholeFile(path).value_or(""), nullptr, false);
}

TEST(RemoteNamespace, ServesTheOwnersOtherMachinesOnly) {
    if (auto why = namespacesUnavailable()) GTEST_SKIP() << *why;
    test::TempDir work{"vorn-ns"};
    const std::string fixtures = VORN_FIXTURES_DIR;
    auto run = test::run_program("/usr/bin/unshare",
                                 {"-n", "/bin/sh", fixtures + "/remote/namespace_e2e.sh", VORN_BIN_DIR, fixtures,
                                  work.path()},
                                 {});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = readWholeFile(work / "vorn.log").value_or("");
    EXPECT_NE(log.find("remote: serving on 100.64.0.1:7475 for jo@example.com"), std::string::npos) << log;

    auto list = readJson(work / "list.json");
    ASSERT_TRUE(list.is_object()) << readWholeFile(work / "list.err").value_or("");
    ASSERT_TRUE(list["reply"]["sessions"].is_array()) << list.dump();
    ASSERT_EQ(list["reply"]["sessions"].size(), 1u) << list.dump();
    EXPECT_EQ(list["reply"]["sessions"][0]["id"], "0a1b2c3d");

    auto attach = readJson(work / "attach.json");
    ASSERT_TRUE(attach.is_object()) << readWholeFile(work / "attach.err").value_or("");
    EXPECT_EQ(attach["granted"], (json{{"op", "granted"}, {"role", "owner"}, {"actor", "owner:jo@laptop"}}));
    EXPECT_EQ(attach.value("replay", false), true) << attach.dump();
    EXPECT_EQ(attach.value("typed", false), true) << attach.dump();

    EXPECT_EQ(readJson(work / "other.json"), (json{{"reply", {{"error", "not allowed"}}}}));
    EXPECT_NE(log.find("remote: refused 100.64.0.3 — not jo@example.com by tailscale whois"), std::string::npos);
}

}  // namespace
}  // namespace vorn
