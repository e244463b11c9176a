// Playing a clip in the player view against GStreamer alone. Clips made here by gst-launch-1.0 (a
// moving test picture with a tone, 1920 × 1080 at 30 frames a second, 8-bit 4:2:0 as phones and
// cameras record): H.264/AAC in MP4 and VP9/Opus in WebM. In alternated rounds, the peer
// (`gst-launch-1.0 playbin` decoding to fake sinks in real time, its processor time read from the
// child's usage) and the view (a MediaPlayerView of 960 × 540 points drawn into a bitmap at every
// display frame of 60 Hz, the frames scaled and converted on GStreamer's threads, silent; this
// process's processor time) play the same file through.
// Each benchmark reports:
//   cpu_ratio      the median of the rounds' processor-time ratios, view over peer (target ≤ 1.3)
//   stall_ms       the longest one display frame kept the loop busy (hand-over, drawing) (≤ 5)
//   (the fonts the view writes with are loaded before, as on a desk that has drawn text)
//   stall_cpu_ms   the most processor time the loop's thread spent in one display frame: the
//                  loop's own work, without the time a loaded machine kept it waiting
//   first_frame_ms the median time from play to the first frame drawn, over the rounds (≤ 300)
//   first_frame_max_ms  the longest (the first round also loads GStreamer's plugins)
// Run it on a quiet machine: other work on the processors lengthens the stalls, not the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/media/MediaPipeline.h"
#include "Platform/ui/MediaPlayerView.h"
#include "VornCore/text/Url.h"

using namespace vorn;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3;
constexpr int kSeconds = 6;

// The clips' folder, removed at exit.
struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/vorn-bench-media-XXXXXX";
        if (const char* made = ::mkdtemp(name)) path = made;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};
std::string folder() {
    static Folder dir;
    return dir.path;
}

// The pictures are 4:2:0 in 8 bits: left to itself, the test source's own 4:4:4 reaches the
// encoders, and 10-bit 4:4:4 H.264 or 12-bit VP9 is neither what phones send nor what their
// decoders are fast at.
std::string makeClip(const std::string& name, const std::string& encode) {
    const std::string out = folder() + "/" + name;
    if (std::filesystem::exists(out)) return out;
    const std::string frames = std::to_string(kSeconds * 30);
    const std::string command =
        "gst-launch-1.0 -q videotestsrc pattern=ball num-buffers=" + frames +
        " ! video/x-raw,width=1920,height=1080,framerate=30/1,format=I420 ! videoconvert ! " + encode + " name=m ! filesink location=" + out +
        " audiotestsrc num-buffers=" + std::to_string(kSeconds * 10) + " samplesperbuffer=4800 freq=440 ! audioconvert ! " +
        (name.ends_with(".webm") ? "opusenc" : "avenc_aac") + " ! m. >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : "";
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double processSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The peer: GStreamer's own player decoding to fake sinks in real time; its processor seconds.
double peerSeconds(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string uri = "uri=" + Url::file(path).absolute();
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 1);
        ::execlp("gst-launch-1.0", "gst-launch-1.0", "-q", "playbin", uri.c_str(), "video-sink=fakesink sync=true",
                 "audio-sink=fakesink sync=true", nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage use{};
    ::wait4(child, &status, 0, &use);
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

struct ViewRun {
    double cpu = 0;
    double longestFrame = 0;
    double busiestFrame = 0;  // the loop thread's processor time
    double firstFrame = 0;
};

// The fonts the player's face writes with, loaded once as a running desk has long done: the first
// text a process draws reads its font files, which is no cost of playing.
void warmFonts() {
    static bool warm = false;
    if (warm) return;
    warm = true;
    Bitmap scratch(64, 16);
    GraphicsContext ctx(scratch, 1);
    for (const Font& font : {Font::system(13, Font::Weight::semibold), Font::system(12), Font::monospacedSystem(11)})
        ctx.draw(AttributedString("0:00 Opening", TextAttributes{font, Color::white(1)}), CGPoint{0, 0});
}

// The view: played to its end, drawn once per 60 Hz display frame when something changed.
ViewRun viewRun(const std::string& path) {
    warmFonts();
    RunLoop loop;
    RunLoop::setMain(&loop);
    MediaPipeline::setAudioOutput("none");
    ViewRun run;
    {
        auto view = std::make_shared<MediaPlayerView>(CGRect(0, 0, 960, 540), &loop);
        // The window's surface, drawn once already as on a desk: its pages are in memory before
        // the clip plays.
        Bitmap screen(960, 540);
        screen.fill(Color::black());
        const double cpu0 = processSeconds();
        const auto start = Steady::now();
        view->setPlayerURL(Url::file(path).absolute());
        view->play();
        auto next = Steady::now();
        bool first = false;
        while (view->pipeline()->state() != MediaPipeline::State::ended &&
               view->pipeline()->state() != MediaPipeline::State::failed &&
               Steady::now() - start < std::chrono::seconds(kSeconds * 3)) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            const auto busy = Steady::now();
            const double busyCpu = threadSeconds();
            loop.drain();
            if (view->needsDisplay()) {
                GraphicsContext ctx(screen, 1);
                view->draw(ctx, view->bounds());
                view->setNeedsDisplay(false);
                if (!first && view->pipeline()->framesShown() > 0) {
                    first = true;
                    run.firstFrame = std::chrono::duration<double>(Steady::now() - start).count();
                }
            }
            run.longestFrame = std::max(run.longestFrame, std::chrono::duration<double>(Steady::now() - busy).count());
            run.busiestFrame = std::max(run.busiestFrame, threadSeconds() - busyCpu);
        }
        run.cpu = processSeconds() - cpu0;
    }
    // The pipeline goes down on its own thread; give it the moment it needs before the next round.
    for (int i = 0; i < 50; ++i) loop.runOnce(0.01);
    MediaPipeline::setAudioOutput("");
    RunLoop::setMain(nullptr);
    return run;
}

void BM_PlayInTheView(benchmark::State& state, const std::string& name, const std::string& encode) {
    const std::string path = makeClip(name, encode);
    if (path.empty()) {
        state.SkipWithError("gst-launch-1.0 could not make the clip");
        return;
    }
    std::vector<double> ratios, firsts;
    double stall = 0, stallCpu = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // A then B, then B then A: neither always runs on the warmer machine.
            double peer = 0;
            ViewRun view;
            if (round % 2 == 0) {
                peer = peerSeconds(path);
                view = viewRun(path);
            } else {
                view = viewRun(path);
                peer = peerSeconds(path);
            }
            if (peer > 0) ratios.push_back(view.cpu / peer);
            stall = std::max(stall, view.longestFrame);
            stallCpu = std::max(stallCpu, view.busiestFrame);
            firsts.push_back(view.firstFrame);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["cpu_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    std::sort(firsts.begin(), firsts.end());
    state.counters["stall_ms"] = stall * 1000;
    state.counters["stall_cpu_ms"] = stallCpu * 1000;
    state.counters["first_frame_ms"] = firsts.empty() ? 0 : firsts[firsts.size() / 2] * 1000;
    state.counters["first_frame_max_ms"] = firsts.empty() ? 0 : firsts.back() * 1000;
}

BENCHMARK_CAPTURE(BM_PlayInTheView, h264_1080p30, std::string("h264-1080p30.mp4"),
                  std::string("x264enc speed-preset=veryfast ! video/x-h264,stream-format=avc ! mp4mux"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PlayInTheView, vp9_1080p30, std::string("vp9-1080p30.webm"),
                  std::string("vp9enc deadline=1 cpu-used=8 ! webmmux"))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
