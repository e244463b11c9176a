// The web engine as the desk drives it against a bare client of the same engine in the same run.
// `BM_FirstFrame` alternates, in each round, a page's first frame through our client (a page made in
// the running engine, its session prepared, navigated, the frame decoded off the main thread and
// handed to the loop) and the same page through a minimal client written straight on the pipe (one
// thread, blocking reads, the frame's picture not decoded); it reports the median of the rounds'
// ratios (`ours_over_bare`, target ≤ 1.5) and each one's median time. `BM_FrameToScreen` is the main
// thread's share of a frame: the decoded 1100 × 800-point picture drawn into the tile's bitmap at 2×
// (target ≤ one display frame, and never over 5 ms of the loop).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "Platform/web/EngineProcess.h"
#include "Platform/web/EnginePage.h"
#include "Platform/web/WebEngine.h"

using namespace vorn;
using nlohmann::json;
using Steady = std::chrono::steady_clock;

extern char** environ;

namespace {

const std::string kPage =
    "data:text/html,<body style='margin:0;background:%23203040'><canvas id=c width=600 height=400></canvas>"
    "<script>const g=c.getContext('2d');g.fillStyle='red';g.fillRect(0,0,600,400);</script></body>";

std::string folder(const std::string& name) {
    std::string path = std::filesystem::temp_directory_path() / ("vorn-bench-web-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
}

// A bare client: the engine started with the same flags, commands written and answers read on one
// thread, nothing else.
class BareClient {
public:
    explicit BareClient(const std::string& program) : profile_(folder("bare")) {
        int commands[2], answers[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
        posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
        auto args = EngineProcess::commandLine({program, profile_, false}, ::geteuid() == 0);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(commands[0]);
        ::close(answers[1]);
        out_ = commands[1];
        in_ = answers[0];
    }
    ~BareClient() {
        ::close(out_);
        ::close(in_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(profile_);
    }
    json call(const std::string& method, json params, const std::string& session = {}) {
        const int id = ++id_;
        json m{{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty()) m["sessionId"] = session;
        std::string text = m.dump();
        text.push_back('\0');
        (void)!::write(out_, text.data(), text.size());
        for (;;) {
            json got = next();
            if (got.is_null()) return {};
            if (got.value("id", 0) == id) return got.value("result", json::object());
        }
    }
    // The next message, or null when the pipe closed.
    json next() {
        for (;;) {
            if (auto nul = buffer_.find('\0'); nul != std::string::npos) {
                json m = json::parse(buffer_.substr(0, nul), nullptr, false);
                buffer_.erase(0, nul + 1);
                return m;
            }
            char chunk[1 << 16];
            ssize_t n = ::read(in_, chunk, sizeof chunk);
            if (n <= 0) return nullptr;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // A page made, navigated and screencast until its first frame.
    void firstFrame() {
        const std::string target = call("Target.createTarget", {{"url", "about:blank"}, {"width", 1100}, {"height", 800}}).value("targetId", "");
        const std::string session = call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}).value("sessionId", "");
        call("Page.enable", json::object(), session);
        call("Page.startScreencast", {{"format", "png"}, {"maxWidth", 1100}, {"maxHeight", 800}}, session);
        call("Page.navigate", {{"url", kPage}}, session);
        for (;;) {
            json m = next();
            if (m.is_null()) break;
            if (m.value("method", "") == "Page.screencastFrame" && m.value("sessionId", "") == session) break;
        }
        call("Target.closeTarget", {{"targetId", target}});
    }

private:
    std::string profile_;
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1, id_ = 0;
    std::string buffer_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FirstFrame(benchmark::State& state) {
    auto program = WebEngine::program();
    if (!program) return state.SkipWithError("the web engine is not installed");
    RunLoop loop;
    const std::string ourFolder = folder("ours");
    auto engine = std::make_shared<WebEngine>(*program, ourFolder, false, loop);
    BareClient bare(*program);
    auto ours = [&] {
        bool framed = false;
        EnginePage::Delegate d;
        d.pictureChanged = [&] { framed = true; };
        EnginePage page(engine, {"", false, ""}, std::move(d));
        page.resize(1100, 800, 1);
        page.setShown(true);
        page.navigate(kPage);
        const auto deadline = Steady::now() + std::chrono::seconds(30);
        while (!framed && Steady::now() < deadline) loop.runOnce(0.005);
    };
    // Both engines warm: their first renderer is not what is measured.
    ours();
    bare.firstFrame();
    std::vector<double> ratios, oursTimes, bareTimes;
    for (auto _ : state) {
        auto t0 = Steady::now();
        ours();
        auto t1 = Steady::now();
        bare.firstFrame();
        auto t2 = Steady::now();
        const double a = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double b = std::chrono::duration<double, std::milli>(t2 - t1).count();
        oursTimes.push_back(a);
        bareTimes.push_back(b);
        if (b > 0) ratios.push_back(a / b);
    }
    state.counters["ours_over_bare"] = median(ratios);
    state.counters["ours_ms"] = median(oursTimes);
    state.counters["bare_ms"] = median(bareTimes);
    engine.reset();
    std::filesystem::remove_all(ourFolder);
}
BENCHMARK(BM_FirstFrame)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameToScreen(benchmark::State& state) {
    Bitmap frame(2200, 1600);
    {
        GraphicsContext fill(frame, 1);
        fill.setFillColor(Color::rgb255(200, 30, 30));
        fill.fill(CGRect(0, 0, 2200, 1600));
    }
    const Image picture(frame, 1);
    Bitmap tile(2200, 1600);
    for (auto _ : state) {
        GraphicsContext ctx(tile, 2);
        ctx.draw(picture, CGRect(0, 0, 1100, 800));
        benchmark::DoNotOptimize(tile);
    }
}
BENCHMARK(BM_FrameToScreen)->Unit(benchmark::kMillisecond);

}  // namespace
