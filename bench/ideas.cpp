// The ideas file's read-modify-write (load, render twice, atomic write) for queues of 1k and 10k
// ideas against a plain read and atomic write of the same bytes; a thoughts-drawer rebuild of the
// same files; one delivery pass over 50 waiting hand-offs spread over 10 projects.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "RatioReporter.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "Vorn/thoughts/Thoughts.h"
#include "Vorn/thoughts/ThoughtsDrawer.h"
#include "VornCore/ideas/IdeaStamps.h"

namespace vorn {
namespace {

// Gives a directory under a root named after this process, so two runs at once never share files.
// The same name gives the same path again within a run, and main removes the whole root at the
// end.
std::string scratch(const std::string& name) {
    const std::string dir = "/var/tmp/vorn-bench-ideas-" + std::to_string(::getpid()) + "/" + name;
    Paths::makeDirectories(dir + "/.drane");
    Paths::makeDirectories(dir + "/.git");
    return dir;
}

// Each idea gets the same fixed timestamp, so a given n always renders the same text and the
// benchmarks that share a size start from equal input.
std::string queue(int n) {
    Ideas::Doc doc;
    for (int i = 0; i < n; ++i) doc.add("idea number " + std::to_string(i) + " about the tab order", "2026-01-02T03:04:05Z");
    return Ideas::render(doc);
}

// Writes a fresh queue on each call. The benchmarks for one size share a directory (n = 1000 gives
// q1000), so this rewrite keeps changes left by an earlier benchmark out of the next one's input.
std::string project(int n) {
    const std::string root = scratch("q" + std::to_string(n));
    (void)writeFileAtomically(Ideas::file(root), queue(n));
    return root;
}

void BM_IdeasUpdate(benchmark::State& state) {
    const std::string root = project(int(state.range(0)));
    // Turned before each update: the first iteration asks for done, the second for inbox, the
    // third for done again. Two updates in a row never ask for the same status.
    bool flip = false;
    for (auto _ : state) {
        // Each step changes one idea, so every step writes.
        flip = !flip;
        auto done = Ideas::update(root, [&](Ideas::Doc& doc) { doc.set(1, flip ? Ideas::Status::done : Ideas::Status::inbox); });
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_IdeasUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor for the update and the drawer rebuild: the bytes go back as they were read, with no
// parsing or rendering. main divides both by this time at the same queue size.
void BM_PlainReadWrite(benchmark::State& state) {
    const std::string root = project(int(state.range(0)));
    for (auto _ : state) {
        auto text = readWholeFile(Ideas::file(root));
        benchmark::DoNotOptimize(writeFileAtomically(Ideas::file(root), *text));
    }
}
BENCHMARK(BM_PlainReadWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DrawerRebuild(benchmark::State& state) {
    const std::string root = project(int(state.range(0)));
    // Declared before the drawer so that it outlives it. The drawer is released first and the main
    // loop pointer cleared after, so that pointer never refers to a loop that has gone out of
    // scope.
    RunLoop loop{std::make_shared<ManualClock>()};
    RunLoop::setMain(&loop);
    auto drawer = std::make_shared<ThoughtsDrawer>(CGRect(0, 0, 300, 560));
    drawer->layout();
    IdeaSidecar sidecar;
    for (auto _ : state) drawer->refresh(root, sidecar, 0, nullptr, true);
    drawer.reset();
    RunLoop::setMain(nullptr);
}
BENCHMARK(BM_DrawerRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The agent of the busy tab: a live child process (this process never counts as an agent).
pid_t agentProcess() {
    // A function-local static, so the fork happens on the first call and later calls return the
    // same pid. The tab, the hand-offs and the liveness checks therefore all mean one process.
    static const pid_t pid = [] {
        const pid_t child = ::fork();
        // If exec fails, _exit ends the child at once; returning would let a second copy of the
        // benchmark program run on from here.
        if (child == 0) {
            ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    }();
    return pid;
}

namespace {

// A desk whose one agent tab is always busy: every pass looks at every hand-off and sends nothing.
struct BusyHost : ThoughtsHost {
    bool tileOpen() override { return true; }
    // The pid and name are the ones BM_DeliveryPass hands its ideas to.
    std::vector<Tab> tabs() override { return {{int64_t(agentProcess()), "SCOUT", "working"}}; }
    int currentTab() override { return 0; }
    void openTile() override {}
    // Answers before returning, so no hail is left pending between passes.
    void sendHail(const std::string&, int, std::function<void(bool)> done) override { done(false); }
    void linkLane(const std::string&, const std::string&) override {}
    void setDrawer(const std::optional<std::string>&) override {}
    std::optional<std::string> laneHolderPath() override { return std::nullopt; }
    std::optional<std::string> newStructured(const std::string&, const std::string&, const std::string&,
                                             const std::vector<std::string>&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<nlohmann::json> laneRecord(const std::string&) override { return std::nullopt; }
    bool laneAnswers(const std::string&) override { return false; }
    std::optional<std::string> laneRefusal(const std::string&, const std::optional<std::string>&) override {
        return std::nullopt;
    }
    void flashConsoles(const std::string&) override {}
    std::optional<std::string> defaultString(const std::string&) override { return std::nullopt; }
};

void BM_DeliveryPass(benchmark::State& state) {
    RunLoop loop{std::make_shared<ManualClock>()};
    RunLoop::setMain(&loop);
    auto store = Thoughts::make(std::make_shared<BusyHost>(), loop, scratch("sidecar") + "/thoughts.json");
    // 10 projects with 5 ideas each give the 50 hand-offs, all to the same agent. This is done
    // ahead of the timed loop, which measures deliver alone.
    for (int p = 0; p < 10; ++p) {
        const std::string root = scratch("p" + std::to_string(p));
        for (int i = 0; i < 5; ++i) {
            auto id = store->jot("idea " + std::to_string(i), root, std::nullopt);
            (void)store->hand(*id, root, "next", agentProcess(), "SCOUT");
        }
    }
    for (auto _ : state) store->deliver();
    // The store was given the loop, so it goes first, while the loop is still alive and installed
    // as main.
    store.reset();
    RunLoop::setMain(nullptr);
}
BENCHMARK(BM_DeliveryPass)->Unit(benchmark::kMicrosecond);

// What a pass cannot avoid: asking whether each of the 50 agents still lives.
void BM_FiftyLivenessChecks(benchmark::State& state) {
    // Fetched outside the loop so that a first-call fork is not timed. Signal 0 delivers nothing:
    // kill only checks that the process exists and may be signalled.
    const pid_t pid = agentProcess();
    for (auto _ : state)
        for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(::kill(pid, 0));
}
BENCHMARK(BM_FiftyLivenessChecks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
    // The store logs and keeps its files under HOME: a scratch one, never the user's.
    const std::string home = "/var/tmp/vorn-bench-ideas-" + std::to_string(::getpid()) + "/home";
    // Lies under the same per-process root as the scratch projects, so the single removal at the
    // end takes both.
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    const int rc = runWithRatios(argc, argv, [](const RatioReporter& r) {
        // The names must match the registered ones: a benchmark with an Arg gets it as a suffix,
        // such as /1000, while the two delivery ones have none.
        r.ratio("update ÷ plain read+write, 1k ideas", "BM_IdeasUpdate/1000", "BM_PlainReadWrite/1000");
        r.ratio("update ÷ plain read+write, 10k ideas", "BM_IdeasUpdate/10000", "BM_PlainReadWrite/10000");
        r.ratio("drawer rebuild ÷ plain read+write, 1k ideas", "BM_DrawerRebuild/1000", "BM_PlainReadWrite/1000");
        r.ratio("drawer rebuild ÷ plain read+write, 10k ideas", "BM_DrawerRebuild/10000", "BM_PlainReadWrite/10000");
        r.ratio("delivery pass (50 hands, 10 projects) ÷ 50 kill(pid, 0)", "BM_DeliveryPass", "BM_FiftyLivenessChecks");
    });
    ::kill(vorn::agentProcess(), SIGKILL);
    ::waitpid(vorn::agentProcess(), nullptr, 0);
    // With an error code remove_all reports failure instead of throwing, so a failed cleanup does
    // not change the exit status.
    std::error_code ec;
    std::filesystem::remove_all("/var/tmp/vorn-bench-ideas-" + std::to_string(::getpid()), ec);
    return rc;
}
