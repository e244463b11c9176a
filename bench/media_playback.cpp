// Playing a clip in the player view against GStreamer alone. Clips made here by gst-launch-1.0 (a
// moving test picture with a tone, 1920 × 1080 at 30 frames a second, 8-bit 4:2:0 as phones and
// cameras record): H.264/AAC in MP4 and VP9/Opus in WebM. In alternated rounds, the peer
// (`gst-launch-1.0 playbin` decoding to fake sinks in real time, its processor time read from the
// child's usage) and the view (a MediaPlayerView of 960 × 540 points drawn into a bitmap at every
// display frame of 60 Hz, the frames scaled and converted on GStreamer's threads, silent; this
// process's processor time) play the same file through.
//
// Like with like: the peer is a new process every round, so its time holds the process's start,
// GStreamer's set-up and the loading of its plugins, which the view paid once in the first round.
// Each side therefore also plays a one-frame clip made the same way (same container, codecs and
// sound) in the same round, and the ratio compares what playing the whole clip costs over playing
// that one frame: (view − view of one frame) / (peer − peer of one frame). The peer's one-frame run
// is reported as `peer_start_ms`, and the plain ratio as `cpu_ratio_raw`.
//
// Each benchmark reports, as the median and range (min, max) over the rounds:
//   cpu_ratio      view over peer, processor time, start-up taken out as above (target ≤ 1.3)
//   first_frame_ms from play (the URL given and play asked in one turn of the loop, as the desk
//                  does) to the first frame drawn (≤ 300)
//   stall_ms       the round's longest turn of the loop, wall clock (hand-over, drawing, and the
//                  turn that opens the file) (≤ 5)
//   stall_cpu_ms   the round's most processor time the loop's thread spent in one turn: the loop's
//                  own work, without the time a loaded machine kept it waiting
//   stall_wait_ms  of the longest turn, the time the thread stood ready but waited for a processor
//                  (the kernel's run-queue delay, /proc/thread-self/schedstat); the rest of its wall
//                  time beyond processor and waiting is time blocked (a lock, a page read from disk)
// What is compared: both sides take the decoders playbin ranks first (libav's for H.264, libvpx's
// vp9dec for VP9, ranked above libav's), the peer with their own threading (a thread per processor),
// the view with one thread where one keeps up (see Platform/media/DecoderThreads.h). The peer does
// not scale or convert: that work (1080p I420 scaled to the view's size, then converted to BGRx for
// the view's layer) is the view's, and counting it against the bare decoding, rather than making
// the peer do the same, is what tells what showing a video costs over decoding it.
//
// The summary lines after the table print the same figures. (The fonts the view writes with are
// loaded before, as on a desk that has drawn text.)
//
// The run: `build/bin/bench_media_playback` (both clips, about three minutes; `--benchmark_filter=h264` for
// one). Run it on a quiet machine: other work on the processors lengthens the stalls, not the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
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

constexpr int kRounds = 5;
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
// decoders are fast at. `frames` pictures at 30 a second, with sound as long.
std::string makeClip(const std::string& name, const std::string& encode, int frames) {
    const std::string out = folder() + "/" + name;
    if (std::filesystem::exists(out)) return out;
    const int soundBuffers = std::max(1, frames / 3);  // a tenth of a second each
    const std::string command =
        "gst-launch-1.0 -q videotestsrc pattern=ball num-buffers=" + std::to_string(frames) +
        " ! video/x-raw,width=1920,height=1080,framerate=30/1,format=I420 ! videoconvert ! " + encode + " name=m ! filesink location=" + out +
        " audiotestsrc num-buffers=" + std::to_string(soundBuffers) + " samplesperbuffer=4800 freq=440 ! audioconvert ! " +
        (name.ends_with(".webm") ? "opusenc" : "avenc_aac") + " ! m. >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? out : "";
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// How long the calling thread has stood ready without a processor, in seconds (0 where the kernel
// does not tell).
double runQueueSeconds() {
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long ran = 0, waited = 0;
    if (!(in >> ran >> waited)) return 0;
    return double(waited) * 1e-9;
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

// One turn of the loop: its wall time, the loop thread's processor time, and the time it waited
// for a processor.
struct Turn {
    double wall = 0, cpu = 0, waited = 0;
};

struct ViewRun {
    double cpu = 0;
    Turn longest;          // by wall time
    double busiestCpu = 0;  // the most processor time of one turn
    double firstFrame = 0;
};

// Measures `work` as one turn of the loop.
template <class Work>
Turn turn(Work&& work) {
    const double waited0 = runQueueSeconds();
    const double cpu0 = threadSeconds();
    const auto start = Steady::now();
    work();
    Turn t;
    t.wall = std::chrono::duration<double>(Steady::now() - start).count();
    t.cpu = threadSeconds() - cpu0;
    t.waited = std::max(0.0, runQueueSeconds() - waited0);
    return t;
}

// The fonts the player's face writes with, loaded once as a running desk has long done (its texts'
// glyphs included, the ellipsis among them): the first text a process draws reads its font files,
// which is no cost of playing.
void warmFonts() {
    static bool warm = false;
    if (warm) return;
    warm = true;
    Bitmap scratch(64, 16);
    GraphicsContext ctx(scratch, 1);
    for (const Font& font : {Font::system(13, Font::Weight::semibold), Font::system(12), Font::monospacedSystem(11)})
        ctx.draw(AttributedString("0:00 / -:-- Opening\u2026 clip.mp4", TextAttributes{font, Color::white(1)}), CGPoint{0, 0});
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
        auto note = [&run](const Turn& t) {
            if (t.wall > run.longest.wall) run.longest = t;
            run.busiestCpu = std::max(run.busiestCpu, t.cpu);
        };
        const double cpu0 = processSeconds();
        const auto start = Steady::now();
        // The user's click: the file opens and plays in one turn.
        note(turn([&] {
            view->setPlayerURL(Url::file(path).absolute());
            view->play();
        }));
        auto next = Steady::now();
        bool first = false;
        while (view->pipeline()->state() != MediaPipeline::State::ended &&
               view->pipeline()->state() != MediaPipeline::State::failed &&
               Steady::now() - start < std::chrono::seconds(kSeconds * 3)) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            note(turn([&] {
                loop.drain();
                if (!view->needsDisplay()) return;
                GraphicsContext ctx(screen, 1);
                view->draw(ctx, view->bounds());
                view->setNeedsDisplay(false);
                if (!first && view->pipeline()->framesShown() > 0) {
                    first = true;
                    run.firstFrame = std::chrono::duration<double>(Steady::now() - start).count();
                }
            }));
        }
        run.cpu = processSeconds() - cpu0;
    }
    // The pipeline goes down on its own thread; give it the moment it needs before the next round.
    for (int i = 0; i < 50; ++i) loop.runOnce(0.01);
    MediaPipeline::setAudioOutput("");
    RunLoop::setMain(nullptr);
    return run;
}

// Median, least and most of a list of figures.
struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

void report(benchmark::State& state, const char* name, const char* unit, const std::vector<double>& values, double scale) {
    const Spread s = spread(values);
    state.counters[name] = s.median * scale;
    state.counters[std::string(name) + "_min"] = s.min * scale;
    state.counters[std::string(name) + "_max"] = s.max * scale;
    std::printf("  %-14s median %8.2f  range %8.2f – %8.2f %s\n", name, s.median * scale, s.min * scale, s.max * scale, unit);
}

void BM_PlayInTheView(benchmark::State& state, const std::string& name, const std::string& encode) {
    const std::string path = makeClip(name, encode, kSeconds * 30);
    const std::string oneFrame = makeClip("1-" + name, encode, 1);
    if (path.empty() || oneFrame.empty()) {
        state.SkipWithError("gst-launch-1.0 could not make the clips");
        return;
    }
    std::vector<double> ratios, raw, peerStart, firsts, stalls, stallCpus, stallWaits;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // A then B, then B then A: neither always runs on the warmer machine.
            double peer = 0, peerOne = 0;
            ViewRun view, viewOne;
            auto peers = [&] {
                peer = peerSeconds(path);
                peerOne = peerSeconds(oneFrame);
            };
            auto views = [&] {
                view = viewRun(path);
                viewOne = viewRun(oneFrame);
            };
            if (round % 2 == 0) {
                peers();
                views();
            } else {
                views();
                peers();
            }
            if (peer > 0) raw.push_back(view.cpu / peer);
            if (peer - peerOne > 0) ratios.push_back((view.cpu - viewOne.cpu) / (peer - peerOne));
            peerStart.push_back(peerOne);
            firsts.push_back(view.firstFrame);
            stalls.push_back(view.longest.wall);
            stallCpus.push_back(view.busiestCpu);
            stallWaits.push_back(view.longest.waited);
        }
    }
    std::printf("%s, %d rounds:\n", name.c_str(), kRounds);
    report(state, "cpu_ratio", "×", ratios, 1);
    report(state, "cpu_ratio_raw", "×", raw, 1);
    report(state, "peer_start_ms", "ms", peerStart, 1000);
    report(state, "first_frame_ms", "ms", firsts, 1000);
    report(state, "stall_ms", "ms", stalls, 1000);
    report(state, "stall_cpu_ms", "ms", stallCpus, 1000);
    report(state, "stall_wait_ms", "ms", stallWaits, 1000);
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
