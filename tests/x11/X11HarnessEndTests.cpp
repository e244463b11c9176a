// The X11 harness's programs (Xvfb, vorn on it, the clients) end with the test program however it
// ends: a test program that crashes in the middle of an X11 test runs no tear-down, and what it had
// started must not stay behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/ChildRole.h"
#include "support/PrivateRun.h"
#include "support/TestSupport.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

// What the test below runs as a separate test program: vorn on the harness's Xvfb with an xterm
// tiled; their pids and folders are written down, then the program dies by a signal. Registered only
// in that program, so it is no test of the suite.
class X11HarnessDies : public VornOnXvfb {
public:
    X11HarnessDies(int signal, std::string report) : signal_(signal), report_(std::move(report)) {}
    void TestBody() override {
        ASSERT_TRUE(startVornOnServer()) << log();
        clients_.push_back(server_->start({"xterm", "-fn", "fixed", "-T", "left behind?", "-e", "/bin/sh"}));
        json s;
        std::string why;
        ASSERT_TRUE(tiledInSlots(1, s, why)) << why << "\n" << log();
        std::ofstream(report_) << server_->pid() << " " << vorn_->pid() << " " << clients_.back()->pid() << "\n"
                               << server_->home() << "\n"
                               << std::getenv(kTestProcessMarker) << "\n";
        ChildRole::dieBySignal(signal_);
    }

private:
    int signal_;
    std::string report_;
};

const bool harnessDiesRole = ChildRole::add("x11-harness-dies", [](const std::vector<std::string>& args) {
    if (args.size() != 2) return 64;
    const int signal = std::atoi(args[0].c_str());
    const std::string report = args[1];
    ::testing::RegisterTest("X11HarnessDies", "StartsVornWithAnXtermThenDies", nullptr, nullptr, __FILE__, __LINE__,
                            [=]() -> VornOnXvfb* { return new X11HarnessDies(signal, report); });
    int argc = 1;
    char name[] = "x11_tests";
    char* argv[] = {name, nullptr};
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(filter, "X11HarnessDies.*");
    return RUN_ALL_TESTS();
});

TEST(X11Harness, HarnessProgramsEndWithATestProgramThatDies) {
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_TRUE(harnessDiesRole);
    const TempDir here("vorn-x11-ends");
    for (int signal : {SIGSEGV, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string report = here / ("report-" + std::to_string(signal));
        pid_t program = -1;
        {
            // Without the mark the child is a test program of its own, with its own private folder.
            ScopedEnv unmarked(kTestProcessMarker, std::nullopt);
            // The address sanitizer would catch the crash itself and exit with its report: the
            // program must die of the signal, as in an ordinary build.
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            const std::string options = sanitizer && *sanitizer ? std::string(sanitizer) + ":" : std::string();
            ScopedEnv plainCrash("ASAN_OPTIONS", options + "handle_segv=0");
            program = ChildRole::start("x11-harness-dies", {std::to_string(signal), report});
        }
        ASSERT_GT(program, 0);
        int status = 0;
        const bool ended = eventually([&] { return ::waitpid(program, &status, WNOHANG) == program; }, 120,
                                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        if (!ended) {
            ::kill(program, SIGKILL);
            ::waitpid(program, &status, 0);
        }
        pid_t server = -1, vorn = -1, xterm = -1;
        std::string serverHome, root;
        std::ifstream in(report);
        in >> server >> vorn >> xterm >> serverHome >> root;
        ASSERT_TRUE(ended && WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        ASSERT_FALSE(root.empty());

        auto leftBehind = [&] {
            std::set<int> pids;
            for (pid_t pid : {server, vorn, xterm})
                if (processRuns(pid)) pids.insert(pid);
            for (int pid : processesMarked(kTestProcessMarker, root)) pids.insert(pid);
            std::vector<std::string> left;
            for (int pid : pids) left.push_back(describeProcess(pid));
            for (const std::string& folder : {serverHome, root})
                if (std::filesystem::exists(folder)) left.push_back(folder);
            return left;
        };
        EXPECT_TRUE(eventually([&] { return leftBehind().empty(); }, 20,
                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }))
            << ::testing::PrintToString(leftBehind());

        // Whatever the watcher missed goes now, so that this test leaves nothing either.
        for (int pid : processesMarked(kTestProcessMarker, root)) ::kill(pid, SIGKILL);
        std::error_code ec;
        for (const std::string& folder : {serverHome, root}) std::filesystem::remove_all(folder, ec);
    }
}

}  // namespace
}  // namespace vorn::test
