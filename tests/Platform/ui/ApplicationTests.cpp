/*
 * Drives the application through launch, termination and activation while a delegate appends a
 * word to one list for each callback it overrides, so a single comparison checks both which
 * callbacks came and in what order. The application is given the delegate's address, so each log
 * is a local that outlives the calls made on it. The window server's own count covers requests the
 * delegate is not told about.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/ui/Application.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

struct AppLog : ApplicationDelegate {
    std::vector<std::string> calls;
    // Read at each request, so a test can refuse one termination and allow the next by changing it
    // in between.
    TerminateReply reply = TerminateReply::terminateNow;
    std::function<void()> onLaunch;
    void applicationDidFinishLaunching() override {
        calls.push_back("launched");
        if (onLaunch) onLaunch();
    }
    TerminateReply applicationShouldTerminate() override {
        calls.push_back("should-terminate");
        return reply;
    }
    void applicationWillTerminate() override { calls.push_back("will-terminate"); }
    void applicationDidBecomeActive() override { calls.push_back("active"); }
    void applicationDidResignActive() override { calls.push_back("inactive"); }
};

using ApplicationTest = UiTest;

TEST_F(ApplicationTest, RunLaunchesThenTerminatesThroughTheDelegate) {
    AppLog log;
    app().delegate = &log;
    log.reply = TerminateReply::terminateCancel;
    log.onLaunch = [&] {
        app().terminate();  // refused
        EXPECT_FALSE(app().hasTerminated());
        log.reply = TerminateReply::terminateNow;
        // The reply has to change before this second request, which adds the second
        // "should-terminate" and, being accepted, the single "will-terminate".
        loop().post([&] { app().terminate(); });
    };
    app().run(loop());
    EXPECT_TRUE(app().hasTerminated());
    EXPECT_FALSE(app().isRunning());
    std::vector<std::string> expected = {"launched", "should-terminate", "should-terminate", "will-terminate"};
    EXPECT_EQ(log.calls, expected);
}

TEST_F(ApplicationTest, IdentityPolicyAndActivation) {
    EXPECT_EQ(app().identity().pid, ::getpid());
    EXPECT_FALSE(app().identity().bundleIdentifier);
    app().setIdentity({::getpid(), "com.telvane.vorn", "1.4.0", "Vorn"});
    EXPECT_EQ(app().identity().bundleIdentifier, "com.telvane.vorn");
    EXPECT_EQ(app().identity().version, "1.4.0");

    AppLog log;
    app().delegate = &log;
    EXPECT_TRUE(app().setActivationPolicy(ActivationPolicyKind::accessory));
    EXPECT_EQ(app().activationPolicy(), ActivationPolicyKind::accessory);
    app().activate(true);
    // Already active, so the delegate hears nothing new, yet the server still counts a second
    // request.
    app().activate(true);
    app().deactivate();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"active", "inactive"}));
    EXPECT_EQ(server->activations(), 2);  // each request reaches the window server
    // The application was deactivated above, so staying inactive shows that this policy refuses
    // even a forced activation.
    app().setActivationPolicy(ActivationPolicyKind::prohibited);
    app().activate(true);
    EXPECT_FALSE(app().isActive());
}

}  // namespace
}  // namespace vorn::test
