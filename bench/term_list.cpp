// `term list` against reading the session records alone: 100 records in a private sessions folder,
// each naming a live process, with a few hundred processes in the table (children started here when
// the machine has fewer). The listing reads the process table once per call, so its cost over the
// bare record reads is one table read, not one per record.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/control/TermCommand.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// The constructor moves HOME to a fresh folder before it asks for sessionsFolder(), so the order
// of those steps decides where the records land. The destructor takes down both the children and
// the folder.
struct Fixture {
    std::string home;
    std::vector<pid_t> children;
    Fixture() {
        char tmpl[] = "/tmp/vorn-term-list-XXXXXX";
        home = ::mkdtemp(tmpl);
        ::setenv("HOME", home.c_str(), 1);
        size_t processes = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc"))
            if (std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0]))) ++processes;
        // Tops the table up to about 300 processes: 120 found means 180 forks, and 300 or more
        // means none.
        for (size_t i = processes; i < 300; ++i) {
            pid_t p = ::fork();
            // A child sleeps until the destructor kills it. Should pause() ever return, _Exit
            // leaves without running the exit handlers inherited from the parent.
            if (p == 0) {
                ::pause();
                std::_Exit(0);
            }
            // A failed fork gives -1, which must stay out of the list: kill(-1) in the destructor
            // would signal every process this user may signal.
            if (p > 0) children.push_back(p);
        }
        const std::string folder = LaneLink::sessionsFolder();
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 100; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "%08x", 0x1000 + i);
            // Spreads the records over the children: with 30 of them, record 30 is back at child
            // 0. Without children, all 100 records name this process.
            const pid_t pid = children.empty() ? ::getpid() : children[size_t(i) % children.size()];
            nlohmann::json record{{"pid", pid}, {"crew", "CREW"}, {"cwd", home}, {"lane", "raw"},
                                  {"command", {"/bin/sh"}}, {"state", "running"}};
            writeFileAtomically(folder + "/" + id + ".json", record.dump());
        }
    }
    ~Fixture() {
        for (pid_t p : children) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
        std::filesystem::remove_all(home);
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so the forks and
// file writes stay out of the figures.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TermList(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto rows = TermCommand::listRecords([](const std::string&) { return false; });
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_TermList)->Unit(benchmark::kMicrosecond);

void BM_RecordsAlone(benchmark::State& state) {
    fixture();
    const std::string folder = LaneLink::sessionsFolder();
    for (auto _ : state) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& name : FileSystem::list(folder)) {
            auto text = readWholeFile(folder + "/" + name, TermCommand::kRecordCap);
            if (!text) continue;
            // With exceptions off, malformed text gives a discarded value, which is_object() turns
            // away.
            auto doc = nlohmann::json::parse(*text, nullptr, false);
            if (doc.is_object()) rows.push_back(std::move(doc));
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_RecordsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("term list (100 records, one table read) / records alone", "BM_TermList", "BM_RecordsAlone");
    });
}
