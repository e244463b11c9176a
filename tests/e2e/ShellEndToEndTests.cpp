// The application shell end to end: vorn on a simulated desk driven through its desk driver.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"

namespace vorn {
namespace {

using json = nlohmann::json;

struct ShellEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-shell-e2e"};
    test::ScopedEnv env{"HOME", home.path()};
    std::vector<std::unique_ptr<RunningVorn>> started;

    RunningVorn& launch() {
        started.push_back(std::make_unique<RunningVorn>(home.path()));
        EXPECT_TRUE(started.back()->ok());
        return *started.back();
    }
    std::string log() const { return readWholeFile(home / "Library/Logs/Vorn/vorn.log").value_or(""); }
    bool waitLog(const std::string& text, double seconds = 20) {
        return test::eventually([&] { return log().find(text) != std::string::npos; }, seconds);
    }
    std::string driverSocket() const { return home / "Library/Application Support/Vorn/desk.sock"; }
    json drive(const json& request) const {
        return json::parse(test::askUnixLine(driverSocket(), request.dump()), nullptr, false);
    }
    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

// An untrusted desk: the alert asks for the grant and waits for its answer, the desk waits; once
// answered, the driver's trust starts the desk within a tick of 1.5 s, once.
TEST_F(ShellEndToEnd, AnUntrustedDeskStartsWhenTrusted) {
    test::ScopedEnv desk("VORN_DESK", std::string(VORN_SOURCE_DIR) + "/tests/fixtures/desk/one-display-untrusted.json");
    RunningVorn& vorn = launch();
    ASSERT_TRUE(waitLog("waiting for the Accessibility grant")) << log();
    json alert;
    ASSERT_TRUE(test::eventually([&] {
        alert = drive({{"cmd", "alert"}}).value("alert", json());
        return alert.is_object();
    })) << log();
    EXPECT_EQ(alert["message"], "Vorn needs Accessibility");
    EXPECT_EQ(alert["buttons"], json::array({"Open Settings", "Wait"}));
    // The status menu works before the desk exists, while the alert waits; its shortcut entries read
    // their chords as people read them, though none is registered without the grant.
    json listing = drive({{"cmd", "menu"}});
    ASSERT_TRUE(listing.value("ok", false)) << listing.dump();
    std::string outline = listing["outline"].get<std::string>();
    EXPECT_NE(outline.find("Motion  \u00b7  MEDIUM"), std::string::npos) << outline;
    EXPECT_EQ(outline.find("COMMS  \u00b7"), std::string::npos) << "no COMMS entry without the desk";
    EXPECT_NE(outline.find("\u2303\u2325\u2318Q  quit Vorn"), std::string::npos) << outline;
    EXPECT_EQ(outline.find("hyper "), std::string::npos) << outline;
    EXPECT_EQ(log().find("started 1 display(s)"), std::string::npos);
    ASSERT_EQ(drive({{"cmd", "alert"}, {"press", "Wait"}}).value("ok", false), true);
    json trusted = drive({{"cmd", "trust"}});
    ASSERT_TRUE(trusted.value("ok", false)) << trusted.dump();
    ASSERT_TRUE(waitLog("started 1 display(s)", 5)) << log();
    EXPECT_EQ(count(log(), "started 1 display(s)"), 1u);
    EXPECT_EQ(vorn.stop(), 0);
    EXPECT_NE(log().find(" I Vorn stopping\n"), std::string::npos);
}

// The menu's Motion › Low writes the level into the configuration file.
TEST_F(ShellEndToEnd, MenuMotionLowWritesTheConfiguration) {
    launch();
    ASSERT_TRUE(waitLog("started ")) << log();
    json chosen = drive({{"cmd", "menu"},
                         {"path", {"Motion  \u00b7  MEDIUM", "Low \u2014 still at rest; changes apply without looping motion"}}});
    ASSERT_TRUE(chosen.value("ok", false)) << chosen.dump();
    std::string config = home / ".config/vorn/vorn.toml";
    EXPECT_TRUE(test::eventually([&] { return readWholeFile(config).value_or("").find("motion = \"low\"") != std::string::npos; }))
        << readWholeFile(config).value_or("");
    json listing = drive({{"cmd", "menu"}});
    EXPECT_NE(listing["outline"].get<std::string>().find("Motion  \u00b7  LOW"), std::string::npos);
}

// A second vorn on the same home asks the first to end; the first leaves the second's driver socket.
TEST_F(ShellEndToEnd, ASecondCopyEndsTheFirstAndKeepsItsSockets) {
    RunningVorn& first = launch();
    ASSERT_TRUE(waitLog("started ")) << log();
    launch();
    ASSERT_TRUE(waitLog("single-instance: terminating older Vorn pid " + std::to_string(first.pid()))) << log();
    ASSERT_TRUE(first.waitForExit(20)) << log();
    EXPECT_EQ(first.exitStatus(), 0);
    // The second copy has started its desk: both of its sockets are bound, whichever copy got there first.
    ASSERT_TRUE(test::eventually([&] { return count(log(), " display(s); display face = ") >= 2; }))
        << log();
    EXPECT_EQ(count(log(), "single-instance:"), 1u) << log();
    EXPECT_TRUE(std::filesystem::exists(driverSocket()));
    json state = drive({{"cmd", "state"}});
    EXPECT_TRUE(state.value("ok", false)) << "the second copy still answers on its socket: " << state.dump();
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Application Support/Vorn/vorn.sock"));
}

// The running program's code: its whole 2 MB pages are marked for large pages, at addresses on the same
// 2 MB boundaries as the file (its link), and the log says what came of it.
TEST_F(ShellEndToEnd, TheProgramsCodeIsMarkedForLargePages) {
    RunningVorn& vorn = launch();
    ASSERT_TRUE(waitLog("code pages: ")) << log();
    auto smaps = readWholeFile("/proc/" + std::to_string(vorn.pid()) + "/smaps");
    ASSERT_TRUE(smaps) << "no smaps for the running vorn";
    const std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(vorn.pid()) + "/exe");
    // Each mapping: its header line (range, permissions, …, path), then its fields down to VmFlags.
    size_t markedKB = 0, codeKB = 0;
    std::istringstream lines(*smaps);
    std::string line, header;
    size_t sizeKB = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find(' ') < line.find(':')) {
            header = line;
        } else if (line.rfind("Size:", 0) == 0) {
            sizeKB = std::stoul(line.substr(5));
        } else if (line.rfind("VmFlags:", 0) == 0) {
            std::istringstream fields(header);
            std::string range, perms, offset;
            fields >> range >> perms >> offset;
            const bool code = perms.find('x') != std::string::npos && header.size() >= exe.size() &&
                              header.compare(header.size() - exe.size(), exe.size(), exe) == 0;
            if (!code) continue;
            codeKB += sizeKB;
            if ((line + " ").find(" hg ") == std::string::npos) continue;
            markedKB += sizeKB;
            // A 2 MB page of the file's cache maps whole only where the file lies on the same 2 MB
            // boundaries as the memory it is mapped to: the program's link sees to that.
            const uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
            EXPECT_EQ((start - std::stoull(offset, nullptr, 16)) % (uint64_t(2) << 20), 0u)
                << "the code is not on the file's 2 MB boundaries: " << header;
        }
    }
    EXPECT_GT(codeKB, 4096u) << "no code mapping of " << exe << " found";
    // Every whole 2 MB page of it: all but what its two ends leave, less than 4 MB.
    EXPECT_GE(markedKB, 2048u) << log();
    EXPECT_GT(markedKB + 4096, codeKB) << "marked " << markedKB << " KB of " << codeKB << " KB";
    EXPECT_EQ(markedKB % 2048, 0u) << "a marked part that is not whole 2 MB pages";
}

}  // namespace
}  // namespace vorn
