// `status` answered on the control socket's own thread from the reply the main loop published before
// it began to wait: the same bytes the main thread gives, never older than the main thread's last
// change, never kept when the answer follows the pointer, and a blocked main thread still answers
// busy as before.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoopWaits.h"
#include "Platform/desk/CGEvent.h"
#include "Vorn/control/CommandTable.h"
#include "Vorn/control/ControlSocket.h"
#include "Vorn/control/ControlTestSupport.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/control/StatusSnapshot.h"
#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/MouseFocus.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

const std::string statusRequest = R"({"cmd":"status"})";

std::string statusLine(int workspace) {
    return R"({"ok":true,"code":0,"data":{"windows":2,"workspace":)" + std::to_string(workspace) + "}}\n";
}

// A server whose main loop runs on a thread of its own, as in the program, so that it really waits
// between turns; the desk is touched only from jobs on that loop.
class WaitingLoopTest : public ::testing::Test {
protected:
    WaitingLoopTest() { Log::resetForTesting(); }
    ~WaitingLoopTest() override {
        stopLoop();
        main.drain();  // the loop belongs to this thread again
        server.reset();
        Log::resetForTesting();
    }

    void start() {
        SocketServer::Options options;
        options.path = home / "vorn.sock";
        options.queueWait = 0.3 * timeScale();
        options.grace = 0.6 * timeScale();
        server = std::make_unique<SocketServer>(main, options);
        server->start(desk);
        ASSERT_TRUE(server->listening());
        runner = std::thread([this] { main.run(); });
    }
    void stopLoop() {
        if (!runner.joinable()) return;
        main.stop();
        runner.join();
    }
    std::string ask(const std::string& request) {
        SocketClient client(server->path());
        client.write(request);
        return client.reply(10 * timeScale());
    }
    // Until the main loop waits (nothing here wakes it but requests).
    bool untilMainWaits() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(10 * timeScale());
        while (waits.waiting() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return waits.waiting() != 0;
    }

    TempDir home{"vorn-status"};
    ScopedEnv env{"HOME", home.path()};
    RunLoop main;
    RunLoopWaits waits{main};
    FakeDesk desk;
    std::unique_ptr<SocketServer> server;
    std::thread runner;
};

// A change answered by the main thread is in the very next `status`, whichever side answers it: the
// main loop may still be finishing the change's turn when the request comes in, or already wait.
TEST_F(WaitingLoopTest, StatusRightAfterAChangeSeesItWhicheverThreadAnswers) {
    start();
    std::mt19937 random(72);
    for (int i = 0; i < 300; ++i) {
        const int workspace = int(random() % 9) + 1;
        ASSERT_EQ(ask(R"({"cmd":"workspace","args":[")" + std::to_string(workspace) + R"("]})"),
                  "{\"ok\":true,\"code\":0,\"data\":\"workspace " + std::to_string(workspace) + "\"}\n");
        ASSERT_EQ(ask(statusRequest), statusLine(workspace)) << "round " << i;
    }
    // With the main loop waiting, the answer comes from the server's thread, and no other way.
    ASSERT_TRUE(untilMainWaits());
    const uint64_t here = server->statusAnsweredHere();
    const int calls = main.postAndWait<int>([&] { return desk.statusCalls; }, 5).value_or(-1);
    ASSERT_TRUE(untilMainWaits());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ask(statusRequest), statusLine(desk.workspace + 1));
    EXPECT_EQ(server->statusAnsweredHere(), here + 5);
    EXPECT_EQ(main.postAndWait<int>([&] { return desk.statusCalls; }, 5).value_or(-1), calls + 1)
        << "the main thread built the status once, for the wait the five were answered in";
}

// A main loop stuck in a job answers busy as before, never the status it published before the job
// began (the job may have changed the desk); once free, it answers what the job left.
TEST_F(WaitingLoopTest, ABlockedMainLoopAnswersBusyNotTheStatusItLastPublished) {
    start();
    EXPECT_EQ(ask(statusRequest), statusLine(0));
    ASSERT_TRUE(untilMainWaits());
    const uint64_t here = server->statusAnsweredHere();
    EXPECT_EQ(ask(statusRequest), statusLine(0));
    EXPECT_EQ(server->statusAnsweredHere(), here + 1) << "answered from the waiting loop's reply";

    std::promise<void> release;
    std::atomic<bool> blocked{false};
    main.post([&, until = release.get_future().share()] {
        desk.switchWorkspace(6);
        blocked = true;
        until.wait();
    });
    while (!blocked) std::this_thread::yield();
    const json busy = json::parse(ask(statusRequest), nullptr, false);
    EXPECT_EQ(busy["code"], ReplyCode::notRun) << busy;
    EXPECT_EQ(busy["data"], "vorn busy \u2014 main thread unresponsive; 'status' was NOT run, safe to retry");
    EXPECT_EQ(ask(R"({"cmd":"ax"})"), "{\"ok\":false,\"code\":2,\"data\":\"usage: ax rearm\"}\n")
        << "a refusal its words decide is still answered at once";
    release.set_value();
    EXPECT_EQ(ask(statusRequest), statusLine(7));
}

// The main loop builds the status before it waits only while someone asks: never before the first
// `status`, at every wait after one, and no more once none came for a while.
TEST(StatusSnapshot, ADeskNobodyAsksBuildsNoStatus) {
    TempDir home("vorn-status");
    ScopedEnv env("HOME", home.path());
    Log::resetForTesting();
    RunLoop main(std::make_shared<ManualClock>(1000.0));
    FakeDesk desk;
    SocketServer::Options options;
    options.path = home / "vorn.sock";
    auto server = std::make_unique<SocketServer>(main, options);
    server->start(desk);
    auto turns = [&](int n) {
        for (int i = 0; i < n; ++i) main.runOnce(0.002);
    };
    turns(3);
    EXPECT_EQ(desk.statusCalls, 0) << "nobody asked";
    SocketClient client(server->path());
    client.write(statusRequest);
    EXPECT_EQ(client.reply(10 * timeScale(), [&] { main.runOnce(0.002); }), statusLine(0));
    const int asked = desk.statusCalls;
    turns(3);
    EXPECT_EQ(desk.statusCalls, asked + 3) << "once before each wait";
    main.advance(StatusSnapshot::interest + 1);
    const int after = desk.statusCalls;
    turns(3);
    EXPECT_EQ(desk.statusCalls, after) << "nobody asked for a while";
    server.reset();
    Log::resetForTesting();
}

// The window manager on a simulated desk, its main loop turned by the test thread while a client
// thread asks over the socket.
struct StatusDesk : ManagerDesk {
    std::shared_ptr<ControlSocket> controlSocket;

    void startManager() {
        startDesk(0.7, [this](WindowManager&) { controlSocket = ControlSocket::start(wm, wm->userActions, home / "c.sock", home / "layout.json"); });
    }
    // One `status` over the socket, the main loop turning meanwhile.
    std::string ask() {
        auto answer = std::async(std::launch::async, [path = controlSocket->socket->path()] {
            SocketClient client(path);
            client.write(statusRequest);
            return client.reply(10 * timeScale());
        });
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) loop.runOnce(0.005);
        return answer.get();
    }
    std::string mainThreadStatus() { return CommandTable::dispatch("status", {}, *controlSocket->control).replyLine(); }
    uint64_t answeredHere() const { return controlSocket->socket->statusAnsweredHere(); }
};

using StatusFromManagerTest = StatusDesk;

// For each kind of change the main loop makes to what `status` reports, the first `status` after it
// is the main thread's answer, and so is every one after it, until one has come from the waiting
// loop's reply.
TEST_F(StatusFromManagerTest, TheWaitingLoopsReplyIsTheMainThreadsAnswer) {
    pid_t editor = launch("Editor");
    pid_t viewer = launch("Viewer");
    open(viewer, CGRect(700, 300, 600, 500), "three");
    open(editor, CGRect(100, 100, 500, 400), "one");
    const uint32_t two = open(editor, CGRect(300, 200, 500, 400), "two");
    startManager();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"as started", [] {}},
        {"another workspace", [&] { wm->workspaces->switchWorkspace(3); advance(*wm, 0.3); }},
        {"back, and another theme family", [&] {
             wm->workspaces->switchWorkspace(0);
             Theme::setFamily(ThemeFamily::dash);
             advance(*wm, 0.3);
         }},
        {"plain and cassette", [&] {
             Theme::plain = true;
             Theme::cassette = true;
         }},
        {"a window closed", [&] { desk->closeWindow(two); advance(*wm, 0.5); }},
        {"screen locked", [&] { desk->setScreenLocked(true); advance(*wm, 0.1); }},
        {"unlocked, display asleep", [&] {
             desk->setScreenLocked(false);
             desk->setDisplaysAsleep(true);
             advance(*wm, 0.1);
         }},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const std::string expected = mainThreadStatus();
        EXPECT_TRUE(seen.insert(expected).second) << "the change shows in the status: " << expected;
        EXPECT_EQ(ask(), expected) << "right after the change";
        const uint64_t here = answeredHere();
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(10 * timeScale());
        while (answeredHere() == here && std::chrono::steady_clock::now() < until) ASSERT_EQ(ask(), expected);
        EXPECT_GT(answeredHere(), here) << "one came from the waiting loop";
    }
}

// With no focused window on a desk of two displays the pointer picks the display whose workspace the
// status reports; the pointer moves without the main loop making a change, so that status is built
// by the main thread for every request and follows the pointer at once.
TEST_F(StatusFromManagerTest, AStatusThatThePointerDecidesIsNeverKept) {
    desk->setDisplays({DeskHome::display(1, CGRect(0, 0, 1440, 900)), DeskHome::display(2, CGRect(1440, 0, 1920, 1080))});
    loop.drain();
    pid_t editor = launch("Editor");
    open(editor, CGRect(100, 100, 500, 400), "left");
    startManager();
    wm->mouseFocus->mouseFocusOn = false;  // the pointer only picks a display here
    ASSERT_EQ(wm->displays.size(), 2u);
    for (auto& [key, display] : wm->displays) display->current = display->bounds.minX() > 0 ? 6 : 2;
    wm->focused.reset();
    const uint64_t here = answeredHere();
    const std::pair<CGPoint, int> moves[] = {
        {CGPoint{2000, 500}, 7}, {CGPoint{200, 500}, 3}, {CGPoint{2400, 300}, 7}, {CGPoint{2400, 300}, 7}};
    for (const auto& [point, workspace] : moves) {
        desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, point, kCGMouseButtonLeft));
        EXPECT_EQ(json::parse(ask())["data"]["workspace"], workspace) << point.x;
    }
    EXPECT_EQ(answeredHere(), here);
    // Focus decides again: the status is kept once more.
    wm->focused = wm->windows.begin()->first;
    ask();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(10 * timeScale());
    while (answeredHere() == here && std::chrono::steady_clock::now() < until) ask();
    EXPECT_GT(answeredHere(), here);
}

}  // namespace
}  // namespace vorn::test
