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
    // Focus lines may come with the switch (the new workspace is empty): the workspace line is the one.
    std::optional<json> switched;
    int64_t lastSeq = 1;
    while ((switched = subscriber.nextLine(10))) {
        lastSeq = (*switched)["seq"].get<int64_t>();
        if ((*switched)["type"] == "workspace") break;
        EXPECT_EQ((*switched)["type"], "focus");
    }
    ASSERT_TRUE(switched);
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
    std::optional<json> bye;
    while ((bye = subscriber.nextLine(10)) && (*bye)["type"] != "bye") lastSeq = (*bye)["seq"].get<int64_t>();
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["seq"], lastSeq + 1);
    EXPECT_EQ(subscriber.wait(), 0);
}

// The comms verb steers the running watcher: switched on and Mail routed over the socket, a Mail
// banner posted on the desk is filed and cleared from it; the switch and the route outlive a restart.
TEST(ControlHelperEndToEnd, CommsVerbRoutesABannerAndSurvivesARestart) {
    test::TempDir home{"vorn-ctl"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    std::string bin = std::string(VORN_BIN_DIR) + "/vorn";
    auto log = [&] { return readWholeFile(home.path() + "/Library/Logs/Vorn/vorn.log").value_or(""); };
    std::string sock = home.path() + "/Library/Application Support/Vorn/vorn.sock";
    auto startVorn = [&] {
        char* argv[] = {bin.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, environ), 0);
        return pid;
    };
    auto stopVorn = [](pid_t pid) {
        ::kill(pid, SIGTERM);
        int wstatus = 0;
        return ::waitpid(pid, &wstatus, 0) == pid;
    };
    auto comms = [&] { return json::parse(vornHelper({"comms"}).out, nullptr, false); };

    pid_t pid = startVorn();
    ASSERT_TRUE(test::eventually([&] { return log().find("socket: listening at " + sock) != std::string::npos; }))
        << log();
    EXPECT_EQ(comms()["enabled"], false);
    auto on = vornHelper({"comms", "on"});
    EXPECT_EQ(on.code, 0);
    EXPECT_EQ(on.out, "comms on\n");
    EXPECT_EQ(vornHelper({"comms", "route", "Mail", "route"}).out, "Mail \u2192 route\n");
    EXPECT_EQ(vornHelper({"comms", "route", "Mail", "silence"}).code, 2);
    ASSERT_TRUE(test::eventually([&] { return log().find("comms: baseline") != std::string::npos; })) << log();
    json posted = driver(home.path(), {{"cmd", "banner"}, {"app", "Mail"}, {"title", "Weekly figures"}, {"body", "All attached"}});
    ASSERT_EQ(posted["ok"], true) << posted;
    EXPECT_TRUE(test::eventually([&] { return comms()["unread"] == 1; })) << comms();
    EXPECT_TRUE(test::eventually([&] { return driver(home.path(), {{"cmd", "banners"}})["banners"].empty(); }));
    EXPECT_NE(log().find("comms: filed Mail \u00b7 banner dismissed"), std::string::npos) << log();
    json listed = comms();
    ASSERT_EQ(listed["groups"].size(), 1u) << listed;
    EXPECT_EQ(listed["groups"][0]["items"][0]["title"], "Weekly figures");
    ASSERT_TRUE(stopVorn(pid));

    pid = startVorn();
    ASSERT_TRUE(test::eventually([&] {
        return log().rfind("socket: listening at " + sock) > log().find("socket: listening at " + sock);
    })) << log();
    listed = comms();
    EXPECT_EQ(listed["enabled"], true) << listed;
    EXPECT_EQ(listed["routes"], json({{"Mail", "route"}}));
    EXPECT_EQ(listed["unread"], 0) << "the queue itself is not kept";
    ASSERT_TRUE(stopVorn(pid));
}

}  // namespace
}  // namespace vorn
