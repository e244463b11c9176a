// The agent tile's refresh on the main thread with 1, 10 and 50 terminal-agent tabs on real session
// files and transcripts, against the transcript readers' own time for the same refresh (the session
// records read and parsed, the current tab's transcript tail read and turned into items); a lane's
// new event to a relaid transcript view at 100, 1,000 and 10,000 items; and the recent-projects scan
// over 500 projects of 200 transcripts each (the work the menu's background read does).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agents/TranscriptTailFile.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// One transcript row as a single line of JSON. Even numbers are user rows and odd ones assistant
// rows, so consecutive calls give alternating turns.
std::string line(int i) {
    nlohmann::json row{{"type", i % 2 ? "assistant" : "user"},
                       {"timestamp", "2026-12-15T01:00:00Z"},
                       {"message", {{"role", i % 2 ? "assistant" : "user"},
                                    {"content", {{{"type", "text"}, {"text", "line " + std::to_string(i) + " of the talk"}}}}}}};
    return row.dump() + "\n";
}

// Fifty idle child processes, each with a session record named after its pid and a 400-row
// transcript, all under a temporary HOME. The children live as long as the fixture, so every
// record names a process that exists while the benchmarks run.
struct Fixture {
    std::string home;
    std::vector<pid_t> children;
    RunLoop loop;
    Fixture() {
        char tmpl[] = "/tmp/vorn-agent-tile-XXXXXX";
        home = ::mkdtemp(tmpl);
        ::setenv("HOME", home.c_str(), 1);
        RunLoop::setMain(&loop);
        std::filesystem::create_directories(home + "/.claude/sessions");
        for (int i = 0; i < 50; ++i) {
            pid_t p = ::fork();
            if (p == 0) {
                ::pause();
                // _Exit skips exit handlers and leaves alone any stdio output copied from the
                // parent, which would otherwise be written twice.
                std::_Exit(0);
            }
            children.push_back(p);
            const std::string cwd = home + "/work/p" + std::to_string(i);
            std::filesystem::create_directories(cwd);
            nlohmann::json rec{{"pid", p}, {"sessionId", "s" + std::to_string(i)}, {"cwd", cwd}, {"status", "idle"}};
            writeFileAtomically(home + "/.claude/sessions/" + std::to_string(p) + ".json", rec.dump());
            AgentRecord r = *AgentRecord::fromJson(rec);
            // The path comes from the record itself, so the transcript lands exactly where
            // BM_Readers later looks for it.
            auto path = *r.transcriptPath(home);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream out(path);
            for (int l = 0; l < 400; ++l) out << line(l);
        }
    }
    ~Fixture() {
        // SIGKILL ends the pause, and waiting right after it reaps the child so that no zombie
        // stays behind.
        for (pid_t p : children) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
        // The main loop points at this fixture's own member, so it is cleared before that member
        // is destroyed.
        RunLoop::setMain(nullptr);
        std::filesystem::remove_all(home);
    }
    // A tile with one session for each of the first `tabs` children, the first being current.
    // `tabs` must not exceed 50, as the index is not checked. The first refresh and the drain
    // happen here, which keeps the initial load out of the timed loops.
    std::shared_ptr<LinkTile> tile(size_t tabs) {
        auto t = LinkTile::make();
        for (size_t i = 0; i < tabs; ++i) {
            LinkTile::Session s;
            s.pid = children[i];
            s.name = "P" + std::to_string(i);
            s.host = AgentHost::other("bench");
            t->sessions.push_back(s);
        }
        t->current = 0;
        t->refresh();
        loop.drain();
        return t;
    }
};

// Built on first use and shared by the benchmarks, so the forks and files are paid for once,
// outside any timed loop.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Times the refresh call alone: the run loop is not drained between iterations, so work left
// queued on it is not counted.
void BM_Refresh(benchmark::State& state) {
    auto t = fixture().tile(size_t(state.range(0)));
    for (auto _ : state) t->refresh();
    t->close();
}
BENCHMARK(BM_Refresh)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// Reads one record per tab, then the first one again for its transcript path, so 10 tabs cost 11
// record reads but a single transcript tail. That matches the tile, where only tab 0 is current.
void BM_Readers(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(LinkTile::record(f.children[size_t(i)]));
        auto rec = LinkTile::record(f.children[0]);
        auto tail = TranscriptTailFile::read(*rec->transcriptPath(f.home), 300, 6'000'000, 524'288).value_or("");
        benchmark::DoNotOptimize(AgentStream::itemsFromRows(AgentStream::rows(tail), 160));
    }
}
BENCHMARK(BM_Readers)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_LaneEventToView(benchmark::State& state) {
    fixture();
    auto t = LinkTile::make();
    std::vector<AgentStream::Item> items;
    for (int64_t i = 0; i < state.range(0); ++i)
        items.emplace_back("i" + std::to_string(i), AgentStream::Kind::says, "SAYS", std::nullopt,
                           "answer " + std::to_string(i), std::nullopt, std::vector<std::string>{}, false, false);
    // Filling the items directly and laying them out once puts the starting size in place before
    // timing begins.
    t->stream->items = items;
    t->stream->relayout();
    // The new event's item is appended to the view (the refresh's path for a lane that grew).
    for (auto _ : state) {
        t->stream->append({AgentStream::Item("n", AgentStream::Kind::says, "SAYS", std::nullopt, "one more", std::nullopt,
                                             std::vector<std::string>{}, false, false)});
        // The added item is taken off again with the timer stopped, so each append meets the same
        // number of items instead of a growing list.
        state.PauseTiming();
        t->stream->items.pop_back();
        t->stream->relayout();
        state.ResumeTiming();
    }
    t->close();
}
BENCHMARK(BM_LaneEventToView)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_RecentProjects(benchmark::State& state) {
    auto& f = fixture();
    const std::string store = f.home + "/recent";
    // The library may call this function more than once in a run; the flag keeps the 100,000
    // transcript files (500 × 200) from being written again. They lie under the fixture's home and
    // go away with it.
    static bool made = false;
    if (!made) {
        made = true;
        for (int p = 0; p < 500; ++p) {
            const std::string dir = store + "/.claude/projects/p" + std::to_string(p);
            std::filesystem::create_directories(dir);
            // The folder each transcript names as its cwd really exists.
            std::filesystem::create_directories(store + "/work/p" + std::to_string(p));
            for (int t = 0; t < 200; ++t) {
                std::ofstream out(dir + "/t" + std::to_string(t) + ".jsonl");
                out << "{\"cwd\":\"" << store << "/work/p" << p << "\"}\n";
            }
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(AgentsMenuView::recentProjects(store, 14));
}
BENCHMARK(BM_RecentProjects)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        for (const char* n : {"1", "10", "50"})
            r.ratio(std::string("refresh / transcript readers, ") + n + " tab(s)", std::string("BM_Refresh/") + n,
                    std::string("BM_Readers/") + n);
        // A fixed iteration count becomes part of the benchmark's name, so the suffix has to match
        // the Iterations(100) above. With a name that differs, ratio finds no entry and prints
        // nothing.
        r.ratio("lane event to view: 10,000 / 100 items", "BM_LaneEventToView/10000/iterations:100", "BM_LaneEventToView/100/iterations:100");
        r.ratio("lane event to view: 1,000 / 100 items", "BM_LaneEventToView/1000/iterations:100", "BM_LaneEventToView/100/iterations:100");
    });
}
