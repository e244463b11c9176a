// The terminal tile's screen against bare libvterm: the same 64 MiB recording of coloured program
// output (SGR colours, faint suggestions, line feeds and scrolling) fed in 64 KiB pieces, as the tile
// gets it from its holder, through TerminalEmulator (the SGR and OSC filter, faint tracking, the
// replies, a scrollback of 10,000 lines) and through libvterm alone with its own screen. Bytes per
// second of each, and their ratio from repetitions that alternate the two (ABBA…), so that both see
// the same machine.
//
// With `--cat FILE --viewer tile|feed|libvterm|plain` it instead measures one `cat FILE` in a real
// held session (vorn-zire beside this program, a private HOME): attached to a shown terminal tile on
// the main loop; the same tile with its RAM gauge's process table left unread ("feed": the output's
// own share of the stalls, since that table is read on the main thread every 1.5 s and takes tens of
// milliseconds on a busy machine); read by a viewer on the main loop that feeds each read to bare
// libvterm (the fair peer); or read by a plain socket viewer on the main loop that decodes the
// frames and drops the output. It
// prints one line "total_s stall_ms peak_rss_kib work_ms": the time from attaching until the
// session's exit is shown, the worst lateness of a 10 ms main-loop timer meanwhile, the process's
// peak resident memory, and the most processor time the main thread spent between two of the
// timer's ticks. bench/term_cat.sh runs the three, alternating them, and prints their ratios.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Platform/net/StreamSocket.h"
#include "Platform/system/Environment.h"
#include "Platform/terminal/TerminalEmulator.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermTile.h"
#include "VornCore/agents/HolderEnvironment.h"
#include "VornCore/agents/TermZera.h"
#include "bench/RatioReporter.h"

namespace {

constexpr size_t kRecording = 64u << 20;
constexpr size_t kPiece = 64u << 10;

const std::string& recording() {
    static const std::string bytes = [] {
        std::string out;
        out.reserve(kRecording + 256);
        for (int line = 0; out.size() < kRecording; ++line) {
            out += "\x1b[38;5;" + std::to_string(line % 256) + "m" + std::to_string(line) + " \x1b[1mbuild\x1b[22m ";
            out += "\x1b[38;2;120;200;" + std::to_string(line % 200) + "mpassed\x1b[0m \x1b[2msuggestion text\x1b[0m";
            out += " \xe2\x9d\xaf done\r\n";
        }
        out.resize(kRecording);
        return out;
    }();
    return bytes;
}

double feedEmulator(const std::string& bytes) {
    const auto started = std::chrono::steady_clock::now();
    vorn::TerminalEmulator term(50, 160);
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        term.feed(std::string_view(bytes).substr(at, kPiece));
        benchmark::DoNotOptimize(term.takeReplies());
    }
    benchmark::DoNotOptimize(term.rowText(0));
    benchmark::DoNotOptimize(term.historySize());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

double feedLibvterm(const std::string& bytes) {
    const auto started = std::chrono::steady_clock::now();
    VTerm* vt = vterm_new(50, 160);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (size_t at = 0; at < bytes.size(); at += kPiece)
        vterm_input_write(vt, bytes.data() + at, std::min(kPiece, bytes.size() - at));
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
    vterm_free(vt);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_TerminalEmulator(benchmark::State& state) {
    const std::string& bytes = recording();
    for (auto _ : state) benchmark::DoNotOptimize(feedEmulator(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_BareLibvterm(benchmark::State& state) {
    const std::string& bytes = recording();
    for (auto _ : state) benchmark::DoNotOptimize(feedLibvterm(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Each iteration feeds both, the emulator first in even ones and libvterm first in odd ones; the
// ratio is of the summed times.
void BM_EmulatorOverLibvtermAlternated(benchmark::State& state) {
    const std::string& bytes = recording();
    double emulator = 0, libvterm = 0;
    int64_t n = 0;
    for (auto _ : state) {
        if (n++ % 2 == 0) {
            emulator += feedEmulator(bytes);
            libvterm += feedLibvterm(bytes);
        } else {
            libvterm += feedLibvterm(bytes);
            emulator += feedEmulator(bytes);
        }
    }
    state.counters["emulator_s"] = emulator / double(n);
    state.counters["libvterm_s"] = libvterm / double(n);
    state.counters["ratio"] = libvterm > 0 ? emulator / libvterm : 0;
}

}  // namespace

BENCHMARK(BM_TerminalEmulator)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLibvterm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmulatorOverLibvtermAlternated)->Unit(benchmark::kMillisecond)->Iterations(6);

namespace {

// ---- One cat through a held session

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The main thread's own processor time: what it worked, whatever else the machine ran meanwhile.
double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long peakRSSKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Starts a holder running `cat file`; the session's id, or empty.
std::string startCat(const std::string& file) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    const std::string holder = vorn::Paths::parent(self) + "/vorn-zire";
    const std::string id = "0be" + std::to_string(::getpid() % 100000);
    std::vector<std::string> argv{holder, "--id", id, "--crew", "BENCH", "--cwd", "/tmp", "--", "/bin/cat", file};
    if (!vorn::ChildProcess::launchDetached(argv, vorn::HolderEnvironment::terminalSet(vorn::Environment::all()))) return {};
    const std::string sock = vorn::LaneLink::sessionsFolder() + "/" + id + ".sock";
    for (int i = 0; i < 200 && !vorn::Paths::exists(sock); ++i) ::usleep(25000);
    return vorn::Paths::exists(sock) ? id : std::string();
}

int catRun(const std::string& file, const std::string& viewer) {
    char home[] = "/tmp/vorn-bench-cat-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("HOME", home, 1);
    vorn::RunLoop loop;
    vorn::RunLoop::setMain(&loop);
    vorn::Application::shared().setWindowServer(std::make_shared<vorn::LocalWindowServer>());
    const std::string id = startCat(file);
    if (id.empty()) {
        std::fprintf(stderr, "no holder started (vorn-zire beside this program?)\n");
        return 1;
    }
    double worst = 0, due = 0;
    bool done = false;
    std::shared_ptr<vorn::TermTile> tile;
    int fd = -1;
    uint64_t watch = 0;
    vorn::TermZera::Decoder decoder;
    std::vector<uint8_t> buffer(65536);
    // The fair peer: every read's output fed at once to libvterm's own screen, at the plain
    // viewer's size.
    VTerm* vt = nullptr;
    if (viewer == "libvterm") {
        vt = vterm_new(40, 120);
        vterm_set_utf8(vt, 1);
        vterm_screen_reset(vterm_obtain_screen(vt), 1);
    }
    const double started = seconds();
    if (viewer == "feed") vorn::TermTile::processListing = [] { return std::vector<vorn::ProcessTree::Node>{}; };
    if (viewer == "tile" || viewer == "feed") {
        tile = vorn::TermTile::make(id, "BENCH");
        if (!tile->attach()) return 1;
        tile->window->orderFront();
        tile->fitWindow();
        tile->onExited = [&](vorn::TermTile&) { done = true; };
    } else {
        auto connected = vorn::StreamSocket::connectUnix(vorn::LaneLink::sessionsFolder() + "/" + id + ".sock");
        if (!connected) return 1;
        fd = *connected;
        const vorn::Bytes size = vorn::TermZera::json(nlohmann::json{{"op", "resize"}, {"cols", 120}, {"rows", 40}});
        vorn::StreamSocket::sendAll(fd, size.data(), size.size());
        watch = loop.watch(fd, vorn::RunLoop::Readable, [&](unsigned) {
            const ssize_t got = vorn::StreamSocket::receive(fd, buffer.data(), buffer.size());
            if (got <= 0) {
                done = true;
                return;
            }
            for (const auto& f : decoder.push(buffer.data(), size_t(got))) {
                if (vt && f.type == vorn::TermZera::kOutput)
                    vterm_input_write(vt, reinterpret_cast<const char*>(f.payload.data()), f.payload.size());
                if (f.type != vorn::TermZera::kJson) continue;
                auto doc = nlohmann::json::parse(f.payload.begin(), f.payload.end(), nullptr, false);
                if (doc.is_object() && doc.value("state", "") == "exited") done = true;
            }
        });
    }
    due = seconds() + 0.01;
    // The timer's lateness counts every delay, a busy machine's included; the main thread's own
    // work between two of its ticks is the stall this program caused.
    double worked = 0, workedAt = threadSeconds();
    loop.every(0.01, [&] {
        const double now = seconds(), cpu = threadSeconds();
        worst = std::max(worst, now - due);
        worked = std::max(worked, cpu - workedAt);
        due = now + 0.01;
        workedAt = cpu;
    });
    while (!done && seconds() - started < 600) loop.runOnce(0.05);
    const double total = seconds() - started;
    if (tile) {
        tile->kill();
        for (int i = 0; i < 20; ++i) loop.runOnce(0.01);
    } else {
        loop.unwatch(watch);
        const vorn::Bytes kill = vorn::TermZera::json(nlohmann::json{{"op", "kill"}});
        vorn::StreamSocket::sendAll(fd, kill.data(), kill.size());
        ::close(fd);
    }
    if (vt) vterm_free(vt);
    std::printf("%.3f %.1f %ld %.1f\n", total, worst * 1000, peakRSSKiB(), worked * 1000);
    std::string rm = std::string("rm -rf '") + home + "'";
    return done && std::system(rm.c_str()) >= 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--cat") == 0 && std::strcmp(argv[3], "--viewer") == 0)
        return catRun(argv[2], argv[4]);
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("TerminalEmulator / bare libvterm (one after the other)", "BM_TerminalEmulator/iterations:3",
                "BM_BareLibvterm/iterations:3");
        r.counter("TerminalEmulator / bare libvterm (alternated)", "BM_EmulatorOverLibvtermAlternated/iterations:6", "ratio");
    });
}
