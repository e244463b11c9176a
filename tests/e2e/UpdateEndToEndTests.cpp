// A signed update of a temporary install of vorn through the menu's update entry, the offer answered
// through the desk driver with Install & Relaunch: the feed and the archive come from a loopback server, the
// release is signed with vorn-sign and a key pair of the test's own. A good archive replaces the
// install and the new program starts; a tampered one leaves the install untouched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "Vorn/VornUpdateAnchor.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

// The program's standard output; none when it failed.
std::optional<std::string> run(std::vector<std::string> argv, const std::string& folder = "") {
    ProcessSpec spec;
    spec.argv = std::move(argv);
    spec.workingDirectory = folder;
    spec.timeoutSeconds = 60 * test::timeScale();
    ProcessResult result = ChildProcess::runSync(spec);
    if (!result.succeeded()) return std::nullopt;
    return result.standardOutput;
}

std::string sign() { return std::string(VORN_BIN_DIR) + "/vorn-sign"; }

// An install of vorn at `folder`: the program and its Info.json of `version`.
void layOut(const std::string& folder, const std::string& version) {
    Paths::makeDirectories(folder + "/bin");
    Paths::makeDirectories(folder + "/Helpers");
    std::filesystem::copy_file(std::string(VORN_BIN_DIR) + "/vorn", folder + "/bin/vorn",
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod((folder + "/bin/vorn").c_str(), 0755);
    (void)writeFileAtomically(folder + "/Info.json",
                              R"({"CFBundleIdentifier":"com.telvane.vorn","CFBundleShortVersionString":")" + version + "\"}\n");
}

// The pids of every "Vorn trial starting (pid N" line.
std::vector<pid_t> starts(const std::string& log) {
    std::vector<pid_t> pids;
    const std::string mark = "Vorn trial starting (pid ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        pids.push_back(pid_t(std::atoi(log.c_str() + at + mark.size())));
    return pids;
}

struct UpdateEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-update"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    // The download folder a refused release leaves behind goes with the test's home.
    bool tmpMade = Paths::makeDirectories(home / "tmp");
    test::ScopedEnv tmp{"TMPDIR", home / "tmp"};
    test::LoopbackHTTPServer server;
    std::string install = home / "Vorn Install";
    std::string publicKey;

    // A release of 99.0.0 signed and zipped; `tamper` changes it after signing.
    std::string release(bool tamper) {
        std::string keys = run({sign(), "keygen"}).value_or("");
        std::string privateKey = keys.substr(8, keys.find('\n') - 8);
        publicKey = keys.substr(keys.find("public ") + 7, 64);
        EXPECT_TRUE(writeFileAtomically(home / "key", privateKey));
        std::string app = home / "staging/Vorn.app";
        layOut(app, "99.0.0");
        EXPECT_TRUE(writeFileAtomically(app + "/Helpers/marker", "the new release\n"));
        EXPECT_TRUE(run({sign(), "sign", app, home / "key"}));
        if (tamper) EXPECT_TRUE(writeFileAtomically(app + "/Helpers/marker", "changed after signing\n"));
        EXPECT_TRUE(run({"/usr/bin/zip", "-qry", home / "Vorn.zip", "Vorn.app"}, home / "staging"));
        return readWholeFile(home / "Vorn.zip", 256u << 20).value_or("");
    }

    // Serves the feed and the archive, then runs the install and picks the menu's update entry.
    std::unique_ptr<RunningVorn> offer(const std::string& archive) {
        std::string digest = run({sign(), "digest", home / "Vorn.zip"}).value_or("");
        digest = digest.substr(0, digest.find_first_of(" \n"));
        server.script({200, json{{"version", "99.0.0"}, {"url", server.url("/Vorn.zip")}, {"sha256", digest}}.dump()});
        server.script({200, archive});
        layOut(install, "1.0.0");
        auto vorn = std::make_unique<RunningVorn>(home.path(), install + "/bin/vorn");
        return vorn;
    }
    // The update entry chosen and its offer, which waits for an answer, taken.
    static void takeTheOffer(RunningVorn& vorn) {
        json chosen = vorn.ask({{"cmd", "menu"}, {"path", {"Check for updates\u2026"}}});
        ASSERT_EQ(chosen["ok"], true) << chosen.dump();
        json offer;
        ASSERT_TRUE(test::eventually([&] {
            offer = vorn.ask({{"cmd", "alert"}}).value("alert", json());
            return offer.is_object();
        }, 30)) << vorn.log();
        EXPECT_EQ(offer["message"], "Vorn 99.0.0 is available");
        EXPECT_EQ(offer["buttons"], json::array({"Install & Relaunch", "Later", "Open Download Page"}));
        json pressed = vorn.ask({{"cmd", "alert"}, {"press", "Install & Relaunch"}});
        ASSERT_EQ(pressed["ok"], true) << pressed.dump();
    }
};

TEST_F(UpdateEndToEnd, ASignedReleaseReplacesTheInstallAndStarts) {
    if (!kUpdateAnchorFromEnvironment) GTEST_SKIP() << "this build keeps its own update site and key";
    std::string archive = release(false);
    ASSERT_FALSE(archive.empty());
    test::ScopedEnv site{"VORN_UPDATE_SITE", server.url("/")};
    test::ScopedEnv key{"VORN_UPDATE_SIGNING_KEY", publicKey};
    auto vorn = offer(archive);
    ASSERT_TRUE(vorn->ok());
    // The relaunched program is outside this test's children: ended by its pid, also when an
    // assertion ends the test early.
    struct RelaunchedEnd {
        const RunningVorn& vorn;
        ~RelaunchedEnd() {
            for (pid_t pid : starts(vorn.log()))
                if (pid != vorn.pid() && ::kill(pid, SIGTERM) == 0)
                    test::eventually([&] { return ::kill(pid, 0) != 0; }, 20, [] { ::usleep(20000); });
        }
    } relaunchedEnd{*vorn};
    ASSERT_TRUE(test::eventually([&] { return vorn->log().find("started ") != std::string::npos && Paths::exists(vorn->socket()); }, 30))
        << vorn->log();
    ASSERT_NO_FATAL_FAILURE(takeTheOffer(*vorn));
    ASSERT_TRUE(test::eventually([&] { return vorn->log().find("update: swapping in Vorn.app and relaunching") != std::string::npos; }, 60))
        << vorn->log();
    ASSERT_TRUE(vorn->waitForExit(30)) << "the running program ends for the swap";
    ASSERT_TRUE(test::eventually([&] { return starts(vorn->log()).size() >= 2; }, 60)) << vorn->log();
    pid_t relaunched = starts(vorn->log()).back();
    EXPECT_NE(relaunched, vorn->pid());
    EXPECT_EQ(readWholeFile(install + "/Helpers/marker").value_or(""), "the new release\n");
    EXPECT_NE(readWholeFile(install + "/Info.json").value_or("").find("\"99.0.0\""), std::string::npos);
    EXPECT_EQ(server.requests().at(0).path, "/version.json");
    EXPECT_EQ(server.requests().at(1).path, "/Vorn.zip");
}

TEST_F(UpdateEndToEnd, ATamperedReleaseLeavesTheInstallUntouched) {
    if (!kUpdateAnchorFromEnvironment) GTEST_SKIP() << "this build keeps its own update site and key";
    std::string archive = release(true);
    ASSERT_FALSE(archive.empty());
    test::ScopedEnv site{"VORN_UPDATE_SITE", server.url("/")};
    test::ScopedEnv key{"VORN_UPDATE_SIGNING_KEY", publicKey};
    auto vorn = offer(archive);
    ASSERT_TRUE(vorn->ok());
    ASSERT_TRUE(test::eventually([&] { return vorn->log().find("started ") != std::string::npos && Paths::exists(vorn->socket()); }, 30))
        << vorn->log();
    ASSERT_NO_FATAL_FAILURE(takeTheOffer(*vorn));
    const std::string refusal =
        "update: Signature check failed \u2014 Helpers/marker was changed. Nothing was installed.";
    ASSERT_TRUE(test::eventually([&] { return vorn->log().find(refusal) != std::string::npos; }, 60)) << vorn->log();
    EXPECT_FALSE(Paths::exists(install + "/Helpers/marker"));
    EXPECT_NE(readWholeFile(install + "/Info.json").value_or("").find("\"1.0.0\""), std::string::npos);
    EXPECT_EQ(starts(vorn->log()).size(), 1u);
    EXPECT_EQ(vorn->log().find("swapping in"), std::string::npos);
}

}  // namespace
}  // namespace vorn
