// The files drawer's project walk and filter, printed as ratios from one run over a generated
// 100,000-file tree with a 50-line .gitignore:
// - the walk at the drawer's limit (50,000) and whole, against a bare readdir + stat walk of the same
//   tree (bench/project_tree.sh adds `git ls-files --others --exclude-standard` and `fzf --filter`);
// - building the search index (folding 100,000 paths);
// - one filter per 1-, 2- and 3-word query against a plain byte-substring scan of the same paths,
//   and each as a fraction of one 16 ms frame.
// VORN_BENCH_TREE names a tree to reuse (the script makes one); else one is made in a temp folder.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/files/Paths.h"
#include "Vorn/files/ProjectDisk.h"
#include "VornCore/files/FileFilter.h"
#include "VornCore/files/IgnoreRules.h"
#include "VornCore/files/ProjectTree.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "render", "parse", "view", "model", "store", "queue"};

// 100,000 files in 1,000 folders of 100, ten levels of names; the .gitignore's 50 lines hide
// build outputs that the tree also holds.
std::string makeTree() {
    if (const char* given = getenv("VORN_BENCH_TREE"); given && *given) return given;
    static std::string root;
    if (!root.empty()) return root;
    char tmpl[] = "/tmp/vorn-bench-tree-XXXXXX";
    root = mkdtemp(tmpl);
    std::ofstream ignore(root + "/.gitignore");
    for (int i = 0; i < 50; ++i) ignore << (i % 2 ? "*.tmp" + std::to_string(i) : "gen" + std::to_string(i) + "/") << "\n";
    for (int d = 0; d < 1000; ++d) {
        std::string folder = root + "/" + kWords[d % 10] + "/" + kWords[(d / 10) % 10] + std::to_string(d);
        Paths::makeDirectories(folder);
        for (int f = 0; f < 100; ++f)
            std::ofstream(folder + "/" + kWords[(f + d) % 10] + "_" + std::to_string(f) + (f % 3 ? ".swift" : ".md"));
    }
    return root;
}

std::vector<std::string>& allPaths() {
    static std::vector<std::string> paths = [] {
        const std::string root = makeTree();
        return ProjectTree::walk(root, IgnoreRules::load(root, ProjectDisk::shared()), false, 1'000'000, ProjectDisk::shared()).files;
    }();
    return paths;
}

void WalkAtDrawerLimit(benchmark::State& state) {
    const std::string root = makeTree();
    for (auto _ : state) {
        auto rules = IgnoreRules::load(root, ProjectDisk::shared());
        benchmark::DoNotOptimize(ProjectTree::walk(root, rules, false, 50'000, ProjectDisk::shared()));
    }
}
BENCHMARK(WalkAtDrawerLimit)->Unit(benchmark::kMillisecond);

void WalkWhole(benchmark::State& state) {
    const std::string root = makeTree();
    for (auto _ : state) {
        auto rules = IgnoreRules::load(root, ProjectDisk::shared());
        benchmark::DoNotOptimize(ProjectTree::walk(root, rules, false, 1'000'000, ProjectDisk::shared()));
    }
}
BENCHMARK(WalkWhole)->Unit(benchmark::kMillisecond);

void bareWalk(const std::string& folder, size_t& count) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) bareWalk(path, count);
        else ++count;
    }
    closedir(dir);
}

void BareReaddirStat(benchmark::State& state) {
    const std::string root = makeTree();
    for (auto _ : state) {
        size_t count = 0;
        bareWalk(root, count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BareReaddirStat)->Unit(benchmark::kMillisecond);

void BuildIndex(benchmark::State& state) {
    const auto& paths = allPaths();
    for (auto _ : state) benchmark::DoNotOptimize(FileFilter::Index(paths));
}
BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond);

const char* const kQueries[] = {"rend", "alpha view", "gamma parse md"};

void Filter(benchmark::State& state) {
    static const FileFilter::Index index(allPaths());
    const char* query = kQueries[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(FileFilter::filter(index, query, 500));
}
BENCHMARK(Filter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Every word a plain substring of the unfolded path, nothing ranked.
void PlainScan(benchmark::State& state) {
    const auto& paths = allPaths();
    std::vector<std::string> words;
    std::string q = kQueries[state.range(0)];
    for (size_t at = 0; at < q.size();) {
        size_t end = q.find(' ', at);
        if (end == std::string::npos) end = q.size();
        words.push_back(q.substr(at, end - at));
        at = end + 1;
    }
    for (auto _ : state) {
        size_t hits = 0;
        for (const auto& p : paths) {
            bool all = true;
            for (const auto& w : words) all = all && p.find(w) != std::string::npos;
            hits += all;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(PlainScan)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        std::printf("files walked: %zu\n", allPaths().size());
        r.ratio("walk at 50,000 / bare readdir+stat of all", "WalkAtDrawerLimit", "BareReaddirStat");
        r.ratio("walk of all / bare readdir+stat of all", "WalkWhole", "BareReaddirStat");
        r.ratio("index build / walk of all", "BuildIndex", "WalkWhole");
        for (int i = 0; i < 3; ++i) {
            const std::string f = "Filter/" + std::to_string(i), s = "PlainScan/" + std::to_string(i);
            r.ratio(std::to_string(i + 1) + "-word filter / plain substring scan", f, s);
            auto it = r.ns.find(f);
            if (it != r.ns.end()) std::printf("%-52s %8.2f×\n", (std::to_string(i + 1) + "-word filter / 16 ms frame").c_str(), it->second / 16e6);
        }
    });
}
