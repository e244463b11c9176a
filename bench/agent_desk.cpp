// The agent desk's two periodic readers against the bare work they stand on:
// - the background-task scan over about 1,000 processes, 50 of them agents with a wrapped shell
//   child each, asked by two callers alternating their sets (as the board and the agent tile do),
//   against one plain walk of /proc reading every process's stat and cmdline;
// - the ledger tick over 10, 100 and 1,000 session files against reading and parsing those files.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/bridge/BackgroundTasks.h"
#include "Vorn/agents/SessionRecovery.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/Json.h"
#include "bench/BenchDesk.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// A forked helper dies with its parent, so an interrupted run leaves nothing behind.
void dieWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) std::_Exit(0);
}

// 50 agents, each with one child whose argument vector carries the agent tool's wrapper (the
// wrapped command itself is never reached), and idle processes up to about 1,000 in the table.
struct Processes {
    std::vector<pid_t> agents;
    std::vector<pid_t> all;
    Processes() {
        const pid_t self = ::getpid();
        for (int i = 0; i < 50; ++i) {
            pid_t agent = ::fork();
            if (agent == 0) {
                ::setpgid(0, 0);
                dieWithParent(self);
                const pid_t me = ::getpid();
                if (::fork() == 0) {
                    dieWithParent(me);
                    ::execl("/bin/sh", "sh", "-c",
                            "sleep 600; exit 0; : .claude/shell-snapshots/s.sh && eval 'npm run dev'", (char*)nullptr);
                    std::_Exit(1);
                }
                ::pause();
                std::_Exit(0);
            }
            agents.push_back(agent);
            all.push_back(agent);
        }
        size_t count = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc"))
            if (std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0]))) ++count;
        for (size_t i = count + 50; i < 1000; ++i) {
            pid_t p = ::fork();
            if (p == 0) {
                dieWithParent(self);
                ::pause();
                std::_Exit(0);
            }
            if (p > 0) all.push_back(p);
        }
        ::usleep(300000);
    }
    ~Processes() {
        for (pid_t a : agents) ::kill(-a, SIGKILL);
        for (pid_t p : all) ::kill(p, SIGKILL);
        for (pid_t p : all) ::waitpid(p, nullptr, 0);
    }
};

Processes& processes() {
    static Processes p;
    return p;
}

void BM_PlainProcWalk(benchmark::State& state) {
    processes();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& name : FileSystem::list("/proc")) {
            if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
            bytes += readWholeFile("/proc/" + name + "/stat", 4096).value_or("").size();
            bytes += readWholeFile("/proc/" + name + "/cmdline", 1 << 20).value_or("").size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PlainProcWalk)->Unit(benchmark::kMillisecond);

void BM_ScanTwoCallersAlternating(benchmark::State& state) {
    auto& p = processes();
    double now = 0;
    BackgroundTasks scanner({nullptr, nullptr, [&] { return now; }});
    const std::set<int64_t> board(p.agents.begin(), p.agents.end());
    const std::set<int64_t> tile(p.agents.begin(), p.agents.begin() + 5);
    scanner.scan(board);
    scanner.scan(tile);
    for (auto _ : state) {
        now += 2;  // past the reuse window: every scan reads the table
        benchmark::DoNotOptimize(scanner.scan(state.iterations() % 2 ? board : tile));
    }
}
BENCHMARK(BM_ScanTwoCallersAlternating)->Unit(benchmark::kMillisecond);

struct LedgerHome {
    std::string home;
    explicit LedgerHome(int files) {
        char tmpl[] = "/tmp/vorn-ledger-bench-XXXXXX";
        home = ::mkdtemp(tmpl);
        ::setenv("HOME", home.c_str(), 1);
        std::filesystem::create_directories(home + "/.claude/sessions");
        const char* projects = std::getenv("VORN_BENCH_PROJECTS");
        const std::string folder = projects ? projects : "/srv/bench-projects";
        for (int i = 0; i < files; ++i) {
            char id[40];
            std::snprintf(id, sizeof id, "0d1e2f30-1111-4222-8333-%012d", i);
            nlohmann::json j{{"pid", ::getppid()}, {"sessionId", id}, {"cwd", folder + "/p" + std::to_string(i)},
                             {"kind", "interactive"}, {"entrypoint", "cli"}};
            (void)writeFileAtomically(home + "/.claude/sessions/" + std::to_string(100000 + i) + ".json", j.dump());
        }
    }
    ~LedgerHome() { std::filesystem::remove_all(home); }
};

void BM_ReadAndParseSessionFiles(benchmark::State& state) {
    LedgerHome h(int(state.range(0)));
    for (auto _ : state) {
        size_t n = 0;
        for (const auto& name : FileSystem::list(h.home + "/.claude/sessions"))
            if (auto text = readWholeFile(h.home + "/.claude/sessions/" + name, 1 << 20))
                if (auto json = JsonPick::parseObject(*text))
                    if (AgentRecord::fromJson(*json)) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadAndParseSessionFiles)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TickLedger(benchmark::State& state) {
    LedgerHome h(int(state.range(0)));
    auto clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop(clock);
    RunLoop::setMain(&loop);
    bench::BenchDesk desk;
    desk.makeManager(loop);
    // The holder question is not what is measured: one seemingly in flight keeps any from starting.
    deskAgents(*desk.wm).sessions->holderAsking = true;
    deskAgents(*desk.wm).sessions->tickLedger();
    for (auto _ : state) {
        clock->advance(5);
        deskAgents(*desk.wm).sessions->tickLedger();
    }
    desk.wm.reset();
    RunLoop::setMain(nullptr);
}
BENCHMARK(BM_TickLedger)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("scan, two callers alternating ÷ plain /proc walk", "BM_ScanTwoCallersAlternating",
                "BM_PlainProcWalk");
        for (const char* n : {"10", "100", "1000"})
            r.ratio(std::string("tickLedger ÷ read+parse, ") + n + " files", std::string("BM_TickLedger/") + n,
                    std::string("BM_ReadAndParseSessionFiles/") + n);
    });
}
