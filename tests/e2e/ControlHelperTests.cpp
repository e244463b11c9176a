#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>

#include <cstring>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "e2e/ProgramRun.h"
#include "e2e/StreamingHelper.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"

extern char** environ;

namespace vorn {
namespace {

using nlohmann::json;

const std::string helper = std::string(VORN_BIN_DIR) + "/../Helpers/vorn";

// The helper, run to its end.
test::ProgramResult vornHelper(const std::vector<std::string>& args) { return test::run_program(helper, args, {}); }

// One line to the desk driver's socket, its answer parsed.
json driver(const std::string& home, const json& request) {
    return json::parse(test::askUnixLine(home + "/Library/Application Support/Vorn/desk.sock", request.dump()), nullptr,
                       false);
}

TEST(ControlHelperEndToEnd, StatusSubscribeWorkspaceAndLockedWindows) {
    test::TempDir home{"vorn-ctl"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    std::string bin = std::string(VORN_BIN_DIR) + "/vorn";
    char* argv[] = {bin.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, environ), 0);
    auto log = [&] { return readWholeFile(home.path() + "/Library/Logs/Vorn/vorn.log").value_or(""); };
    std::string sock = home.path() + "/Library/Application Support/Vorn/vorn.sock";
    ASSERT_TRUE(test::eventually([&] { return log().find("socket: listening at " + sock) != std::string::npos; }))
        << log();

    auto status = vornHelper({"status"});
    EXPECT_EQ(status.code, 0) << status.err;
    auto object = json::parse(status.out, nullptr, false);
    ASSERT_TRUE(object.is_object()) << status.out;
    EXPECT_EQ(object.size(), 14u);
    EXPECT_EQ(object["workspace"], 1);

    test::StreamingHelper subscriber({"subscribe", "--events", "workspace,focus"});
    auto hello = subscriber.nextLine(10);
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["type"], "hello");
    EXPECT_EQ((*hello)["seq"], 1);
    EXPECT_EQ((*hello)["data"]["events"], json({"focus", "workspace"}));
    auto ran = vornHelper({"do", "ws2"});
    EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
    EXPECT_EQ(json::parse(ran.out, nullptr, false)["ran"], "ws2");
    auto switched = subscriber.nextLine(10);
    ASSERT_TRUE(switched);
    EXPECT_EQ((*switched)["type"], "workspace");
    EXPECT_EQ((*switched)["seq"], 2);
    EXPECT_EQ((*switched)["data"]["from"], 1);
    EXPECT_EQ((*switched)["data"]["to"], 2);
    EXPECT_EQ(json::parse(vornHelper({"status"}).out, nullptr, false)["workspace"], 2);
    auto usage = vornHelper({"workspace", "0"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(usage.out, "usage: workspace 1-9\n");

    ASSERT_EQ(driver(home.path(), {{"cmd", "lock"}})["ok"], true);
    auto windows = vornHelper({"windows"});
    EXPECT_EQ(windows.code, 7);
    EXPECT_EQ(json::parse(windows.out, nullptr, false)["reason"], "screen locked");
    EXPECT_EQ(vornHelper({"--socket", home / "nothing.sock", "status"}).code, 1);
    EXPECT_EQ(vornHelper({"agents", "list"}).code, 1);

    // At quit the subscriber reads "bye" and the helper ends.
    ::kill(pid, SIGTERM);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    auto bye = subscriber.nextLine(10);
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["type"], "bye");
    EXPECT_EQ((*bye)["seq"], 3);
    EXPECT_EQ(subscriber.wait(), 0);
}

}  // namespace
}  // namespace vorn
