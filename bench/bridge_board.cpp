// The BRIDGE board's three readers against the bare work they stand on:
// - `bridgeAgents()` with 1, 10 and 50 live agents whose transcripts (1 to 200 MB, sparse but for
//   their last megabyte) grow by one line between calls, against listing and parsing the session
//   files alone;
// - one board rebuild at 1400 × 820 with 50 agents and a 200-entry feed (the layers it makes are
//   counted), against rendering that layer tree once;
// - `agent pipeline` over 20 agents with 50 MB transcripts, against reading their tails alone (it
//   runs while the control socket's claim is held).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TranscriptTailFile.h"
#include "Vorn/bridge/AgentStates.h"
#include "Vorn/bridge/BridgeView.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/agents/LiveAgents.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/Json.h"
#include "bench/BenchDesk.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;
namespace fs = std::filesystem;

// A double, because transcript sizes are worked out as fractions of a megabyte before they are cut
// to whole bytes.
constexpr double kMB = 1024.0 * 1024.0;

// One transcript line of about 1 KiB: an assistant turn with a tool use and its result.
std::string line(int i) {
    // Braced pairs of a string and a value turn into a JSON object; the extra braces around the
    // tool use make `content` an array with one element.
    nlohmann::json use{{"type", "assistant"},
                       {"timestamp", "2025-12-15T10:00:00.000Z"},
                       {"message",
                        {{"content",
                          {{{"type", "tool_use"}, {"id", "t" + std::to_string(i)}, {"name", "Bash"},
                            {"input", {{"command", "make -j8 test " + std::string(800, 'x')}}}}}}}}};
    // `dump()` without an indent writes no line breaks, so the added one is the only separator and
    // each record stays on a single line.
    return use.dump() + "\n";
}

// A transcript of `bytes`: a hole, then its last megabyte of real lines.
void transcript(const std::string& path, double bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::string tail;
    // Whole lines are added until the tail reaches a megabyte, so it ends on a line break and runs
    // over by less than one line.
    for (int i = 0; tail.size() < kMB; ++i) tail += line(i);
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    // The tail ends at the wanted size: for 50 MB it starts at 52,428,800 less its own length. A 1
    // MB transcript is no longer than its tail, so it starts at 0 and has no hole.
    const off_t start = bytes > double(tail.size()) ? off_t(bytes) - off_t(tail.size()) : 0;
    // Lengthening the file with `ftruncate` stores no data, which is what makes a 200 MB
    // transcript cheap to create; the hole reads back as zero bytes. A short write aborts the
    // bench, since the figures would then describe a different file.
    if (::ftruncate(fd, start) == 0 && ::pwrite(fd, tail.data(), tail.size(), start) != ssize_t(tail.size()))
        std::abort();
    ::close(fd);
}

// Live agents: sleeping children that die with the bench, each with a session file and a transcript.
struct Agents {
    std::string home;
    std::vector<pid_t> pids;
    std::vector<std::string> transcripts;
    // Points HOME at the new folder, which is how code that is handed no path comes to these
    // agents. Build this before the object under test.
    Agents(int count, double minMB, double maxMB) {
        char tmpl[] = "/tmp/vorn-bridge-bench-XXXXXX";
        home = ::mkdtemp(tmpl);
        ::setenv("HOME", home.c_str(), 1);
        fs::create_directories(home + "/.claude/sessions");
        // Taken before the fork, so that each child can compare it with its parent's id.
        const pid_t self = ::getpid();
        for (int i = 0; i < count; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                // The death signal covers only a parent that dies after `prctl`. If the bench
                // ended between the fork and that call, the child already has another parent, and
                // this check lets it exit instead of sleeping on.
                if (::getppid() != self) std::_Exit(0);
                ::pause();
                // `_Exit` skips the exit handlers and static destructors the child copied from the
                // bench, which belong to the parent.
                std::_Exit(0);
            }
            pids.push_back(pid);
            char id[40];
            // The index is padded to twelve digits: agent 7 ends in 000000000007. The id has 36
            // characters, so it fits the buffer with its terminator.
            std::snprintf(id, sizeof id, "0d1e2f30-1111-4222-8333-%012d", i);
            // Seven folders are shared out in turn, so agents 0, 7 and 14 have the same one and
            // differ only by session id.
            const std::string cwd = "/work/project" + std::to_string(i % 7);
            // Every third agent is busy, starting with the first: 17 of 50. The file is named
            // after the child's real pid, which stays alive until the destructor runs.
            nlohmann::json j{{"pid", pid},          {"sessionId", id},        {"cwd", cwd},
                             {"status", i % 3 ? "idle" : "busy"}, {"kind", "interactive"}, {"entrypoint", "cli"},
                             {"startedAt", 1'765'790'000'000LL + i * 60'000}};
            (void)writeFileAtomically(home + "/.claude/sessions/" + std::to_string(pid) + ".json", j.dump());
            // Sizes rise evenly from the smallest to the largest: with 10 agents from 1 to 200 MB,
            // the second gets about 23.1 and the last 200. A single agent takes the largest size,
            // which also avoids dividing by zero.
            const double mb = count == 1 ? maxMB : minMB + (maxMB - minMB) * i / (count - 1);
            // The path comes from `AgentRecord` itself instead of being spelled out here, so the
            // bench follows the layout that class uses. The result is dereferenced at once, so
            // home, folder and id must be ones it has a path for.
            transcripts.push_back(*AgentRecord::transcriptPath(home, cwd, id));
            transcript(transcripts.back(), mb * kMB);
        }
    }
    ~Agents() {
        // All children are signalled before the first wait, so they end side by side; the waits
        // then reap them, or they would stay as zombies while later benchmarks run.
        for (pid_t p : pids) ::kill(p, SIGKILL);
        for (pid_t p : pids) ::waitpid(p, nullptr, 0);
        fs::remove_all(home);
    }
    // Appends one more line to every transcript, so no file has the length it had at the previous
    // call.
    void grow(int i) {
        std::string more = line(i);
        for (const auto& t : transcripts) {
            const int fd = ::open(t.c_str(), O_WRONLY | O_APPEND);
            if (::write(fd, more.data(), more.size()) < 0) std::abort();
            ::close(fd);
        }
    }
};

// The baseline reads each session file and parses it into a record but opens no transcript. What
// the ratio shows above 1 is the work beyond that.
void BM_ListAndParseSessionFiles(benchmark::State& state) {
    Agents agents(int(state.range(0)), 1, 200);
    const std::string folder = agents.home + "/.claude/sessions";
    for (auto _ : state) {
        size_t n = 0;
        for (const auto& name : FileSystem::list(folder))
            if (auto text = readWholeFile(folder + "/" + name, 1 << 20))
                if (auto json = JsonPick::parseObject(*text))
                    if (AgentRecord::fromJson(*json)) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListAndParseSessionFiles)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_BridgeAgentsGrowing(benchmark::State& state) {
    Agents agents(int(state.range(0)), 1, 200);
    auto clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop(clock);
    RunLoop::setMain(&loop);
    bench::BenchDesk desk;
    desk.makeManager(loop);
    // The first call runs before the timing, so the loop measures repeated calls on transcripts
    // that have grown by a line, not the first look at them.
    benchmark::DoNotOptimize(deskAgents(*desk.wm).live->bridgeAgents());
    int i = 0;
    for (auto _ : state) {
        // The appends are the bench's own work and are kept out of the figure.
        state.PauseTiming();
        agents.grow(++i);
        state.ResumeTiming();
        benchmark::DoNotOptimize(deskAgents(*desk.wm).live->bridgeAgents());
    }
    // The manager goes while its loop is still the main one; the local loop itself is destroyed
    // only after the pointer to it is cleared.
    desk.wm.reset();
    RunLoop::setMain(nullptr);
}
BENCHMARK(BM_BridgeAgentsGrowing)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The board on the in-memory window server, fed 50 agents and a 200-entry feed.
struct Board {
    // Declared before the loop, which is built from it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    std::shared_ptr<BridgeView> view;
    Board() {
        RunLoop::setMain(&loop);
        // Starts from a fresh shared application, so nothing an earlier benchmark left in it
        // reaches this board.
        Application::resetShared();
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
        MotionPreference::setReduceMotion(true);
        view = BridgeView::make(CGRect(0, 0, 1400, 820));
        view->runTrovel = nullptr;
        std::vector<BridgeAgent> list;
        for (int i = 0; i < 50; ++i) {
            BridgeAgent a;
            a.record.pid = 1000 + i;
            a.record.sessionId = "s" + std::to_string(i);
            a.record.cwd = "/work/p" + std::to_string(i);
            a.record.status = i % 3 ? "idle" : "busy";
            a.rssMB = 100 + i * 7;
            a.name = "AGENT" + std::to_string(i);
            a.title = "title of agent " + std::to_string(i);
            list.push_back(a);
        }
        view->setAgents(list);
        for (int i = 0; i < 200; ++i)
            view->feed.push_back(AgentFeed::Entry{std::nullopt, i % 2 ? "SAYS" : "BASH", "line " + std::to_string(i)});
        // Builds the board once here, because `BM_BoardRenderOnce` never rebuilds and would
        // otherwise draw a board without the agents and feed just set.
        view->rebuild();
    }
    // The view is released first, while the application and the loop it was made under still
    // exist. The main pointer is cleared last, just before the loop member is destroyed.
    ~Board() {
        view.reset();
        Application::resetShared();
        RunLoop::setMain(nullptr);
    }
};

// Counts the layer itself and everything below it, so a root with two leaves gives 3.
size_t countLayers(const Layer& layer) {
    size_t n = 1;
    for (const auto& sub : layer.sublayers()) n += countLayers(*sub);
    return n;
}

void BM_BoardRebuild(benchmark::State& state) {
    Board board;
    for (auto _ : state) board.view->rebuild();
    // Counted after the timed loop, so walking the tree adds nothing to the rebuild time.
    state.counters["layers"] = double(countLayers(*board.view->layer()));
}
BENCHMARK(BM_BoardRebuild)->Unit(benchmark::kMillisecond);

void BM_BoardRenderOnce(benchmark::State& state) {
    Board board;
    for (auto _ : state) benchmark::DoNotOptimize(renderLayerTree(*board.view->layer(), 0, CGSize{1400, 820}, 1));
}
BENCHMARK(BM_BoardRenderOnce)->Unit(benchmark::kMillisecond);

// Equal smallest and largest sizes make all twenty transcripts 50 MB, the same set
// `BM_AgentPipeline` builds, so the two differ only in the work done on them.
void BM_TailReadsAlone(benchmark::State& state) {
    Agents agents(20, 50, 50);
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& t : agents.transcripts) bytes += TranscriptTailFile::read(t, 300, 6'000'000, 524'288).value_or("").size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_TailReadsAlone)->Unit(benchmark::kMillisecond);

// The store is given no folder, so the agents have to be built first to set HOME. One store serves
// all iterations, and whatever it keeps between calls is part of the figure.
void BM_AgentPipeline(benchmark::State& state) {
    Agents agents(20, 50, 50);
    AgentStates store;
    for (auto _ : state) benchmark::DoNotOptimize(store.cli({"pipeline"}, std::nullopt));
}
BENCHMARK(BM_AgentPipeline)->Unit(benchmark::kMillisecond);

}  // namespace

// The ratios look results up by name: an argument given with `Arg` is appended after a slash, as
// in `BM_BridgeAgentsGrowing/50`. A change to the registered arguments has to be made in this list
// too.
int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        for (const char* n : {"1", "10", "50"})
            r.ratio(std::string("bridgeAgents, growing ÷ list+parse, ") + n + " agents",
                    std::string("BM_BridgeAgentsGrowing/") + n, std::string("BM_ListAndParseSessionFiles/") + n);
        r.ratio("board rebuild (50 agents, 200 feed) ÷ one render", "BM_BoardRebuild", "BM_BoardRenderOnce");
        r.ratio("agent pipeline, 20 × 50 MB ÷ tail reads alone", "BM_AgentPipeline", "BM_TailReadsAlone");
    });
}
