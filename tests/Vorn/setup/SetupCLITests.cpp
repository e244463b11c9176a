// The `setup messages` command against the stand-in plexa service through the real shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/setup/SetupCLI.h"
#include "Vorn/setup/SetupService.h"
#include "FakeChrome.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using json = nlohmann::json;

struct SetupCLITest : ::testing::Test {
    test::TempDir home{"vorn-setupcli"};
    test::ScopedEnv env{"HOME", home.path()};
    test::TempDir scenario{"vorn-plexa"};
    test::ScopedEnv plexa{"FAKE_PLEXA", scenario.path()};
    const std::string fake = std::string(VORN_FIXTURES_DIR) + "/messages/fake-plexa";

    void SetUp() override {
        UserDefaults::resetStandard();
        // The command asks the main loop for the user defaults: this thread is that loop here.
        RunLoop::main().runOnce(0);
    }
    // Work still queued on the loop runs first, while HOME points at the temp folder. The reset
    // then keeps a stored service line from reaching the next test.
    void TearDown() override {
        RunLoop::main().drain();
        UserDefaults::resetStandard();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream out(scenario / name);
        out << text;
    }
    // Parses without exceptions: an answer that is not JSON becomes a discarded value, so the
    // comparison fails instead of the test being aborted by a throw.
    json data(const CommandResult& r) { return json::parse(r.data, nullptr, false); }
    // Puts a Cookies file into the bridge's Chrome profile, which is what lets the cookies step
    // get past the sign-in check and reach the service.
    void signIn() {
        std::filesystem::create_directories(SetupService::chromeProfileDir());
        std::ofstream(SetupService::chromeProfileDir() + "/Cookies") << "x";
    }
};

TEST_F(SetupCLITest, UsageAndNoService) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string text;
    };
    // Code 2 is a wrong form of the command and 4 a step that cannot go ahead. In the last case no
    // service is stored either, yet the answer is about the profile: the sign-in is checked first.
    const std::vector<Case> cases = {
        {{}, 2, "usage: vorn setup [open|close] | setup messages status|service <cmd>|run <step>"},
        {{"other"}, 2, "usage: vorn setup [open|close] | setup messages status|service <cmd>|run <step>"},
        {{"messages", "service"}, 2, "usage: vorn setup messages service <command line>"},
        {{"messages", "run"}, 2, "usage: vorn setup messages run cookies|pairing|bridge (after a service is found or set)"},
        {{"messages", "wipe"}, 2, "usage: vorn setup messages status|service <cmd>|signin|run <step>"},
        {{"messages", "run", "cookies"}, 4,
         "the bridge's Chrome profile \"Vorn Messages\" isn't signed in yet: vorn setup messages signin"},
    };
    for (const auto& c : cases) {
        auto r = SetupCLI::run(c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(data(r), c.text);
    }
    // Plain messages means status. With no service line stored the code is 127, while a stored
    // line whose program does not exist gives 5, as the next test shows.
    auto none = SetupCLI::run({"messages"});
    EXPECT_EQ(none.code, 127);
    auto d = data(none);
    EXPECT_FALSE(d.contains("service"));
    EXPECT_EQ(d["state"], "needs_install");
    ASSERT_EQ(d["rows"].size(), 4u);
    EXPECT_EQ(d["rows"][0], json({{"id", "install"}, {"state", "todo"}, {"install", true}}));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(d["rows"][i]["state"], "blocked");
}

TEST_F(SetupCLITest, ServiceStatusReadyUnreadyAndMissing) {
    // The words after service are joined with spaces into one command line, which is stored and
    // handed back as it will run.
    auto stored = SetupCLI::run({"messages", "service", "/bin/sh", fake});
    EXPECT_EQ(data(stored), json({{"service", "/bin/sh " + fake}, {"next", "vorn setup messages status"}}));
    auto ready = SetupCLI::run({"messages", "status"});
    EXPECT_TRUE(ready.ok);
    EXPECT_EQ(ready.code, 0);
    auto d = data(ready);
    EXPECT_EQ(d["provider"], std::string(VORN_FIXTURES_DIR) + "/messages/fake-provider");
    EXPECT_FALSE(d.contains("warning"));
    std::ifstream log(scenario / "log");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, "status --json") << "the stored line ran unchanged";

    // The overall state says ok, but the bridge step is not done and no driver mode is given. A
    // mode that is not known counts as not quiet, so the answer carries a warning and code 5.
    write("status", R"({"v":1,"state":"ok","steps":[{"id":"cookies","ok":true},{"id":"pairing","ok":true},{"id":"bridge","ok":false,"fix":"reinstall"}],"provider":"p"})");
    auto loud = SetupCLI::run({"messages"});
    EXPECT_EQ(loud.code, 5);
    d = data(loud);
    EXPECT_EQ(d["warning"], "bridge mode unknown, not quiet \u2014 never marked ready");
    // Row 0 is the install row, so the steps follow one place later: cookies 1, pairing 2, bridge
    // 3. The service's own fix text is passed on.
    EXPECT_EQ(d["rows"][3], json({{"id", "bridge"}, {"state", "todo"}, {"run", "bridge"}, {"fix", "reinstall"}}));

    // An answer that cannot be read has a state of its own, so a service that is there but talks
    // nonsense is not reported as one to install.
    write("status", "not json");
    EXPECT_EQ(data(SetupCLI::run({"messages"}))["state"], "unreadable");
    SetupCLI::run({"messages", "service", "/nonexistent/plexa"});
    auto missing = SetupCLI::run({"messages"});
    EXPECT_EQ(missing.code, 5);
    EXPECT_EQ(data(missing)["state"], "needs_install");
    EXPECT_EQ(data(missing)["rows"][0]["install"], true);
}

// While the main thread does not answer, every form that needs the user defaults answers busy within
// the main thread's wait and runs nothing: a configured service is never reported as missing, and a
// service line asked to be stored is not stored later behind the caller's back.
TEST_F(SetupCLITest, ABusyDeskAnswersBusyAndRunsNothing) {
    // This store succeeds because it is called on the main loop's own thread. It is the line that
    // must still be there at the end.
    SetupCLI::run({"messages", "service", "/bin/sh", fake});
    const double wait = SetupCLI::mainWait;
    // The wait is shared by the whole process, so it is shortened to 0.2 s for the four cases and
    // put back afterwards.
    SetupCLI::mainWait = 0.2;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"messages"}, "setup messages status"},
        {{"messages", "status"}, "setup messages status"},
        {{"messages", "service", "/bin/false"}, "setup messages service"},
        {{"messages", "run", "bridge"}, "setup messages run bridge"},
    };
    for (const auto& [args, what] : cases) {
        // The thread gets its own copy of args, as a structured binding cannot be captured plainly
        // in C++17. It writes r by reference, and r is read after the join.
        CommandResult r;
        // Asked from the socket's thread; this thread is the main loop and does not turn meanwhile.
        std::thread caller([&r, args = args] { r = SetupCLI::run(args); });
        // Joining here is what keeps the main loop from turning, so the caller's wait has to run
        // out.
        caller.join();
        EXPECT_EQ(r.code, 5) << what;
        EXPECT_EQ(data(r), "vorn busy \u2014 main thread unresponsive; '" + what + "' was NOT run, safe to retry");
    }
    SetupCLI::mainWait = wait;
    // Turning the loop now gives anything the refused calls left queued its chance to run. Without
    // this the next check would pass even if the store were merely late.
    RunLoop::main().drain();
    EXPECT_EQ(SetupService::service(), "/bin/sh " + fake) << "the refused store never ran";
    // The missing log also shows that storing a service line does not start the service.
    EXPECT_FALSE(std::filesystem::exists(scenario / "log")) << "no service ran";
}

TEST_F(SetupCLITest, StepsPairingAndSignIn) {
    SetupCLI::run({"messages", "service", fake});
    // A step name that is not known is a usage error even when a service is stored.
    EXPECT_EQ(SetupCLI::run({"messages", "run", "nosuch"}).code, 2);
    URLOpener::reset();
    // The answer says "opened" only when Chrome was started; otherwise it says why not.
    test::FakeChrome machine;
    for (const auto& c : machine.cases()) {
        test::ScopedEnv path("PATH", c.path), allow("VORN_OPEN_URLS", c.allow);
        auto signin = SetupCLI::run({"messages", "signin"});
        RunLoop::main().drain();
        // The refused cases have to come before the started one: the list of opened commands is
        // not cleared between passes, so a start would make a later check for an empty list fail.
        if (!c.refusal.empty()) {
            EXPECT_EQ(signin.code, 5) << c.path;
            EXPECT_EQ(data(signin), c.refusal);
            EXPECT_TRUE(URLOpener::opened().empty()) << "nothing was started";
            continue;
        }
        EXPECT_TRUE(signin.ok);
        EXPECT_EQ(data(signin)["opened"], "Chrome \u00b7 profile Vorn Messages");
        EXPECT_EQ(data(signin)["profile_ready"], false);
        ASSERT_EQ(URLOpener::opened().size(), 1u);
        EXPECT_EQ(URLOpener::opened()[0], "google-chrome --profile-directory=Vorn Messages https://accounts.google.com/");
    }

    signIn();
    // The scenario has no cookies answer yet, so the service prints nothing and exits with 0. Exit
    // 0 without an answer is still a failure, with code 4.
    auto silent = SetupCLI::run({"messages", "run", "cookies"});
    EXPECT_EQ(silent.code, 4);
    EXPECT_EQ(data(silent), "no answer from the service (exit 0)");
    write("cookies", R"({"v":1,"ok":true,"detail":"imported"})");
    auto cookies = SetupCLI::run({"messages", "run", "cookies"});
    EXPECT_TRUE(cookies.ok);
    EXPECT_EQ(data(cookies), json({{"step", "cookies"}, {"ok", true}, {"detail", "imported"}}));
    // The bridge step takes its answer from the install files, and the service's exit code comes
    // through as the command's own.
    write("install.status", "3");
    EXPECT_EQ(SetupCLI::run({"messages", "run", "bridge"}).code, 3);

    // Pairing prints one event a line. The line that is not JSON is dropped, so three lines give
    // two events, and the paired event gets an empty detail when the service sends none.
    write("pair", "{\"shape\":\"triangle\",\"expires_in\":20}\nnoise\n{\"paired\":true}\n");
    auto pairing = SetupCLI::run({"messages", "run", "pairing"});
    EXPECT_TRUE(pairing.ok);
    EXPECT_EQ(data(pairing), json({{"step", "pairing"},
                                   {"events", {{{"shape", "triangle"}, {"expires_in", 20}}, {{"paired", true}, {"detail", ""}}}},
                                   {"exit", 0}}));
}

}  // namespace
}  // namespace vorn
