// The `vorn` helper against the running desk's control socket, and against a socket played by the
// test for the answers a busy desk gives.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <poll.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "e2e/StreamingHelper.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"

namespace vorn {
namespace {

using nlohmann::json;

// The helper, run to its end.

TEST(ControlHelperEndToEnd, StatusSubscribeWorkspaceAndLockedWindows) {
    test::TempDir home{"vorn-ctl"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    auto log = [&] { return vorn.log(); };
    std::string sock = vorn.controlSocket();
    ASSERT_TRUE(test::eventually([&] { return log().find("socket: listening at " + sock) != std::string::npos; }))
        << log();

    auto status = test::runVornHelper({"status"});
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
    auto ran = test::runVornHelper({"do", "ws2"});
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
    EXPECT_EQ(json::parse(test::runVornHelper({"status"}).out, nullptr, false)["workspace"], 2);
    auto usage = test::runVornHelper({"workspace", "0"});
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(usage.out, "usage: workspace 1-9\n");

    ASSERT_EQ(vorn.ask({{"cmd", "lock"}})["ok"], true);
    auto windows = test::runVornHelper({"windows"});
    EXPECT_EQ(windows.code, 7);
    EXPECT_EQ(json::parse(windows.out, nullptr, false)["reason"], "screen locked");
    EXPECT_EQ(test::runVornHelper({"--socket", home / "nothing.sock", "status"}).code, 1);
    EXPECT_EQ(test::runVornHelper({"agents", "list"}).code, 1);

    // At quit the subscriber reads "bye" and the helper ends.
    ASSERT_EQ(vorn.stop(), 0);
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
    auto log = [&] { return readWholeFile(home.path() + "/Library/Logs/Vorn/vorn.log").value_or(""); };
    std::string sock = home.path() + "/Library/Application Support/Vorn/vorn.sock";
    auto comms = [&] { return json::parse(test::runVornHelper({"comms"}).out, nullptr, false); };

    std::optional<RunningVorn> vorn;
    vorn.emplace(home.path());
    ASSERT_TRUE(vorn->ok());
    ASSERT_TRUE(test::eventually([&] { return log().find("socket: listening at " + sock) != std::string::npos; }))
        << log();
    EXPECT_EQ(comms()["enabled"], false);
    auto on = test::runVornHelper({"comms", "on"});
    EXPECT_EQ(on.code, 0);
    EXPECT_EQ(on.out, "comms on\n");
    EXPECT_EQ(test::runVornHelper({"comms", "route", "Mail", "route"}).out, "Mail \u2192 route\n");
    EXPECT_EQ(test::runVornHelper({"comms", "route", "Mail", "silence"}).code, 2);
    ASSERT_TRUE(test::eventually([&] { return log().find("comms: baseline") != std::string::npos; })) << log();
    json posted = vorn->ask({{"cmd", "banner"}, {"app", "Mail"}, {"title", "Weekly figures"}, {"body", "All attached"}});
    ASSERT_EQ(posted["ok"], true) << posted;
    EXPECT_TRUE(test::eventually([&] { return comms()["unread"] == 1; })) << comms();
    EXPECT_TRUE(test::eventually([&] { return vorn->ask({{"cmd", "banners"}})["banners"].empty(); }));
    EXPECT_NE(log().find("comms: filed Mail \u00b7 banner dismissed"), std::string::npos) << log();
    json listed = comms();
    ASSERT_EQ(listed["groups"].size(), 1u) << listed;
    EXPECT_EQ(listed["groups"][0]["items"][0]["title"], "Weekly figures");
    ASSERT_EQ(vorn->stop(), 0);

    vorn.emplace(home.path());
    ASSERT_TRUE(vorn->ok());
    ASSERT_TRUE(test::eventually([&] {
        return log().rfind("socket: listening at " + sock) > log().find("socket: listening at " + sock);
    })) << log();
    listed = comms();
    EXPECT_EQ(listed["enabled"], true) << listed;
    EXPECT_EQ(listed["routes"], json({{"Mail", "route"}}));
    EXPECT_EQ(listed["unread"], 0) << "the queue itself is not kept";
    ASSERT_EQ(vorn->stop(), 0);
}

// A control socket played by the test: it answers the requests it reads, in turn, with the lines
// it was given, and counts them.
class ScriptedControlSocket {
public:
    ScriptedControlSocket(std::string path, std::vector<std::string> answers)
        : path_(std::move(path)), answers_(std::move(answers)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedControlSocket() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int asked() const { return asked_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char c;
            while (::read(client, &c, 1) == 1 && c != '\n') request += c;
            const size_t turn = static_cast<size_t>(asked_++);
            const std::string answer = (turn < answers_.size() ? answers_[turn] : answers_.back()) + "\n";
            (void)!::write(client, answer.data(), answer.size());
            ::close(client);
        }
    }
    std::string path_;
    std::vector<std::string> answers_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> asked_{0};
    std::thread thread_;
};

// A request the desk was too busy to start is sent again until it runs; any other answer, also the
// same code for something that is not available yet, is the helper's last word; a reply that is no
// reply object fails the helper without a crash.
TEST(ControlHelperEndToEnd, ABusyAnswerIsAskedAgainAndNothingElseIs) {
    const std::string busy =
        R"({"ok":false,"code":5,"data":"vorn busy \u2014 main thread unresponsive; 'status' was NOT run, safe to retry"})";
    struct Case {
        std::vector<std::string> answers;
        int code;
        std::string out;
        int asked;
    } cases[] = {
        {{busy, busy, R"({"ok":true,"code":0,"data":"ran"})"}, 0, "ran\n", 3},
        {{R"({"ok":false,"code":5,"data":"term: not available yet"})"}, 5, "term: not available yet\n", 1},
        {{R"({"ok":false,"code":2,"data":"usage: status"})"}, 2, "usage: status\n", 1},
        {{R"({"ok":false,"code":"five","data":"x"})"}, 1, "x\n", 1},
        {{"[1,2]"}, 1, "", 1},
    };
    test::TempDir dir{"vorn-busy"};
    for (const auto& c : cases) {
        const std::string sock = dir / "vorn.sock";
        ScriptedControlSocket desk(sock, c.answers);
        auto ran = test::runVornHelper({"--socket", sock, "status"});
        EXPECT_EQ(ran.code, c.code) << c.answers.front() << ran.err;
        EXPECT_EQ(ran.out, c.out) << c.answers.front();
        EXPECT_EQ(desk.asked(), c.asked) << c.answers.front();
        ::unlink(sock.c_str());
    }
}

}  // namespace
}  // namespace vorn
