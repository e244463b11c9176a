// Media files played for real through GStreamer, made by the tests: every container the messages
// and phones send plays to its end with its own duration, the pictures handed over are the clip's
// colours in order, pause stops them, a seek lands where asked, a loop starts again, the tone
// reaches the sound server at its pitch, and damaged files fail with a reason, never a hang.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pulse/simple.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "Platform/core/RunLoop.h"
#include "Platform/media/MediaPipeline.h"
#include "support/MediaClips.h"
#include "support/PrivatePulseServer.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Anything that is not clearly one of the two clip colours counts as other: no frame yet, a black
// bar, or a mixed picture.
enum class Hue { other, red, blue };

// Judges a frame by its centre pixel, which stays inside the picture even when bars surround it.
// The wide margins (above 0.8, below 0.2) allow for the colour shifts of lossy coding. An invalid
// bitmap gives other, so this may be called before a frame has come.
Hue hueOf(const Bitmap& frame) {
    if (!frame.isValid()) return Hue::other;
    const Color c = frame.pixel(frame.width() / 2, frame.height() / 2);
    if (c.red > 0.8 && c.green < 0.2 && c.blue < 0.2) return Hue::red;
    if (c.blue > 0.8 && c.red < 0.2 && c.green < 0.2) return Hue::blue;
    return Hue::other;
}

// Gives each test its own loop and scratch folder, while the folder for generated clips lives as
// long as the suite. The audio output and the main loop are process-wide settings, so each test
// sets them and puts them back.
class MediaPipelineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clips_ = new TempDir("vorn-clips"); }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }

    MediaPipelineTest() {
        RunLoop::setMain(&loop);
        MediaPipeline::setAudioOutput("none");
    }
    // This body runs before the members are destroyed, so the main loop pointer is cleared while
    // the loop it names still exists.
    ~MediaPipelineTest() override {
        MediaPipeline::setAudioOutput("");
        RunLoop::setMain(nullptr);
    }

    // A failed clip is reported here but does not stop the caller, as gtest's ASSERT macros cannot
    // be used in a function that returns a value. Callers therefore test for an empty path
    // themselves.
    static std::string clip(const std::string& name) {
        const std::string path = makeClip(clips_->path(), clipNamed(name));
        EXPECT_FALSE(path.empty()) << "gst-launch-1.0 could not make " << name;
        return path;
    }
    // Waits by turning the loop the pipelines were opened with, in steps of 0.01 seconds, so their
    // work goes on between checks. Returns false when the time runs out; a condition that is never
    // true makes it a plain wait.
    bool pump(const std::function<bool()>& condition, double seconds = 10) {
        return eventually(condition, seconds, [&] { loop.runOnce(0.01); });
    }
    // Returns once the state has left opening, which includes failed, so callers that need a
    // playable clip check for paused.
    std::shared_ptr<MediaPipeline> opened(const std::string& path) {
        auto media = MediaPipeline::open(path, loop);
        EXPECT_TRUE(pump([&] { return media->state() != MediaPipeline::State::opening; }))
            << "still opening " << path;
        return media;
    }

    // Static because gtest makes a new fixture object for each test; the suite's set-up and
    // tear-down own the folder.
    static TempDir* clips_;
    TempDir scratch{"vorn-media"};
    RunLoop loop;
};
TempDir* MediaPipelineTest::clips_ = nullptr;

TEST_F(MediaPipelineTest, EveryContainerPlaysToItsEndWithItsPicturesInOrder) {
    for (const MediaClip& each : kClips) {
        SCOPED_TRACE(each.name);
        const std::string path = clip(each.name);
        // The failure is already recorded by clip(), so the remaining containers still get their
        // turn.
        if (path.empty()) continue;
        auto media = opened(path);
        ASSERT_EQ(media->state(), MediaPipeline::State::paused) << media->error();
        EXPECT_EQ(media->hasVideo(), each.video);
        if (each.video) {
            EXPECT_EQ(hueOf(media->frame()), Hue::red) << "the first frame shows before play";
        }
        std::vector<Hue> seen;
        // Records changes of colour only: red, red, blue, blue becomes {red, blue}, while a
        // picture out of order, as in red, blue, red, would leave a third entry. Mixed frames are
        // skipped.
        media->onChange = [&] {
            const Hue hue = hueOf(media->frame());
            if (hue != Hue::other && (seen.empty() || seen.back() != hue)) seen.push_back(hue);
        };
        media->play();
        EXPECT_TRUE(media->playRequested());
        ASSERT_TRUE(pump([&] { return media->state() == MediaPipeline::State::ended; }, 15)) << mediaStateName(media->state());
        // Where the stream really ended is read once more at its end (Ogg's length is an estimate
        // from its last page, a little short of the two seconds).
        EXPECT_TRUE(pump([&] { return media->duration() && std::abs(*media->duration() - 2.0) < 0.2; }, 2))
            << media->duration().value_or(-1);
        // Exact equality holds because the end position is compared with the duration as corrected
        // at the end, whatever that turned out to be.
        EXPECT_DOUBLE_EQ(media->position(), *media->duration()) << "the end is shown at the end";
        EXPECT_FALSE(media->playRequested());
        if (each.video) {
            EXPECT_EQ(seen, (std::vector<Hue>{Hue::red, Hue::blue}));
        } else {
            EXPECT_EQ(media->framesShown(), 0u);
        }
    }
}

TEST_F(MediaPipelineTest, PauseStopsThePicturesSeekLandsWhereAskedAndPlayAfterTheEndStartsAgain) {
    const std::string path = clip("h264-aac.mp4");
    ASSERT_FALSE(path.empty());
    auto media = opened(path);
    media->play();
    ASSERT_TRUE(pump([&] { return media->position() > 0.4; }));
    media->pause();
    EXPECT_EQ(media->state(), MediaPipeline::State::paused);
    // What was already on its way lands; after that nothing moves.
    pump([] { return false; }, 0.2);
    // The baseline is taken only after the short wait above; taken right at the pause, a frame
    // already on its way would count as movement.
    const uint64_t frames = media->framesShown();
    const double at = media->position();
    // Success here means the wait runs its full 0.6 seconds without either value changing.
    EXPECT_FALSE(pump([&] { return media->framesShown() != frames || media->position() != at; }, 0.6))
        << "a paused clip went on from " << at << " to " << media->position();

    // Forward, back, then exactly onto the change of colour: the clip is red for its first second
    // and the frame at 1.0 is already blue.
    const std::pair<double, Hue> seeks[] = {{1.5, Hue::blue}, {0.5, Hue::red}, {1.0, Hue::blue}};
    for (const auto& [seconds, hue] : seeks) {
        SCOPED_TRACE(seconds);
        const uint64_t before = media->framesShown();
        media->seek(seconds);
        // The position alone is not enough, since it could match before the new picture arrives
        // and the colour check would then read the old frame. A higher frame count proves that a
        // picture came after the seek.
        ASSERT_TRUE(pump([&] { return media->framesShown() > before && std::abs(media->position() - seconds) < 0.01; }));
        EXPECT_EQ(hueOf(media->frame()), hue);
        EXPECT_EQ(media->state(), MediaPipeline::State::paused);
    }

    // No loop turn comes between the seek and the check, so the position has to be held to the
    // duration at once.
    media->seek(99);
    EXPECT_NEAR(media->position(), 2.0, 0.15) << "a seek past the end stops at the end";
    media->play();
    ASSERT_TRUE(pump([&] { return media->state() == MediaPipeline::State::ended; }));
    // The clip sits at its end here, so this call has to go back to the start and report playing
    // without waiting for the loop.
    media->play();
    EXPECT_EQ(media->state(), MediaPipeline::State::playing);
    ASSERT_TRUE(pump([&] { return hueOf(media->frame()) == Hue::red && media->position() < 1; }))
        << "play after the end starts from the beginning";
}

TEST_F(MediaPipelineTest, ALoopingClipStartsAgainInsteadOfEnding) {
    const std::string path = clip("vp9-opus.webm");
    ASSERT_FALSE(path.empty());
    auto media = opened(path);
    media->setLoops(true);
    media->play();
    // Latched from onChange because a brief ended state could come and go between two checks of
    // the pump.
    bool ended = false;
    double furthest = 0;
    media->onChange = [&] {
        ended = ended || media->state() == MediaPipeline::State::ended;
        furthest = std::max(furthest, media->position());
    };
    // The clip must first be seen well into its blue half. Without this step the next check, red
    // and before one second, would already hold during the first pass.
    ASSERT_TRUE(pump([&] { return furthest > 1.5; }));
    EXPECT_TRUE(pump([&] { return media->position() < 1 && hueOf(media->frame()) == Hue::red; }));
    EXPECT_FALSE(ended);
    EXPECT_EQ(media->state(), MediaPipeline::State::playing);
}

TEST_F(MediaPipelineTest, FramesComeScaledToTheBoxWithTheirProportionsKept) {
    const std::string path = clip("h264-aac.mov");
    ASSERT_FALSE(path.empty());
    auto media = opened(path);
    EXPECT_EQ(media->frame().width(), 160);
    media->setFrameBox(400, 150);
    // The clip is paused and hands over no further pictures by itself; the seek brings one made
    // for the new box.
    media->seek(0.2);
    ASSERT_TRUE(pump([&] { return media->frame().width() == 400; }));
    EXPECT_EQ(media->frame().height(), 150);
    // 160 × 120 fits 200 × 150 in the middle; black bars fill the sides.
    EXPECT_EQ(hueOf(media->frame()), Hue::red);
    // The picture is 200 wide in a box of 400, so it covers columns 100 to 300 and column 20 lies
    // in the left bar.
    const Color side = media->frame().pixel(20, 75);
    EXPECT_LT(side.red + side.green + side.blue, 0.1);
}

// The strongest frequency of what the sink's monitor hears, by counting zero crossings of a loud
// enough signal over half a second; 0 when it is silent.
struct Heard {
    double rms = 0;
    double hertz = 0;
};
// Records six blocks of 4800 samples, 0.1 seconds each at 48000 Hz, and drops the first, which
// leaves half a second. The reads block the caller meanwhile. If the server cannot be reached the
// result is zero, and the pitch check simply tries again.
Heard listen(const std::string& server) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 1};
    int error = 0;
    pa_simple* in = pa_simple_new(server.c_str(), "vorn test", PA_STREAM_RECORD, "vorn_null.monitor", "listen", &spec,
                                  nullptr, nullptr, &error);
    if (!in) return {};
    std::vector<float> block(4800);
    std::vector<float> all;
    for (int round = 0; round < 6; ++round) {
        if (pa_simple_read(in, block.data(), block.size() * sizeof(float), &error) < 0) break;
        if (round > 0) all.insert(all.end(), block.begin(), block.end());  // the first may be old
    }
    pa_simple_free(in);
    Heard heard;
    if (all.empty()) return heard;
    double sum = 0;
    int crossings = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        sum += double(all[i]) * all[i];
        // A full wave crosses zero twice, hence the division by two below: a 440 Hz tone gives
        // about 440 crossings in half a second, and 440 / 2 / 0.5 = 440.
        if (i > 0 && (all[i - 1] < 0) != (all[i] < 0)) ++crossings;
    }
    heard.rms = std::sqrt(sum / all.size());
    // Near silence, stray noise flips sign at random and would yield a meaningless pitch, so the
    // frequency stays 0.
    if (heard.rms > 0.02) heard.hertz = crossings / 2.0 / (all.size() / 48000.0);
    return heard;
}

TEST_F(MediaPipelineTest, TheToneReachesTheSoundServerAtItsPitchAndMuteSilencesIt) {
    if (!hasPulseServerProgram()) GTEST_SKIP() << "no PulseAudio server program here";
    PrivatePulseServer server(scratch.path());
    ASSERT_TRUE(eventually([&] { return server.started(); }, 10)) << "the private server did not come up";
    // Replaces the fixture's "none" and must come before the clips are opened; the fixture's
    // destructor resets it.
    MediaPipeline::setAudioOutput(server.server());
    for (const char* name : {"note.opus", "note.m4a", "h264-aac.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path = clip(name);
        if (path.empty()) continue;
        auto media = opened(path);
        ASSERT_EQ(media->state(), MediaPipeline::State::paused) << media->error();
        // Looping keeps the two-second clip sounding through repeated recordings of about 0.6
        // seconds each. The pipeline is local to this round, so its tone is gone before the next
        // clip is heard.
        media->setLoops(true);
        media->play();
        ASSERT_TRUE(pump([&] { return media->position() > 0.2; }));
        Heard heard;
        // The tone of a playing clip, heard while the loop runs on.
        EXPECT_TRUE(pump([&] {
            heard = listen(server.server());
            return std::abs(heard.hertz - 440) < 15;
        })) << "heard " << heard.hertz << " Hz at RMS " << heard.rms;
        media->setMuted(true);
        // Asked repeatedly, because sound buffered before the mute may still be playing out.
        EXPECT_TRUE(pump([&] { return listen(server.server()).rms < 0.005; })) << "muted, still heard";
    }
}

// A path that cannot be read gives an empty string, which the damage test checks before cutting
// anything up.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that look random but are the same every run.
std::string noise(size_t n, uint32_t seed = 12345) {
    // The multiplication wraps at 32 bits by design. Bits 16 to 23 are used because the lowest
    // bits of such a generator repeat after very few steps.
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return out;
}

TEST_F(MediaPipelineTest, DamagedFilesFailWithTheDecodersReasonAndNeverHang) {
    const std::string mp4 = bytesOf(clip("h264-aac.mp4")), mov = bytesOf(clip("h264-aac.mov")),
                      webm = bytesOf(clip("vp9-opus.webm")), wav = bytesOf(clip("tone.wav"));
    ASSERT_FALSE(mp4.empty() || mov.empty() || webm.empty() || wav.empty());
    // A clip without sound is needed so that nothing playable is left once its video codec is
    // renamed; the ordinary mov keeps its sound track in the same case.
    const std::string silent = bytesOf(makeClip(scratch.path(), MediaClip{"pictures.mov",
        "PICTURES x264enc speed-preset=ultrafast ! video/x-h264,stream-format=avc ! qtmux ! filesink location=OUT", true}));
    ASSERT_FALSE(silent.empty());
    // Overwrites n bytes with as many others, so the file keeps its length and everything after
    // the damage stays at its offset.
    auto torn = [](std::string bytes, size_t at, size_t n) { return bytes.replace(at, n, noise(n)); };
    // The video track's codec renamed to one nobody has.
    auto unknownCodec = [](std::string bytes) { return bytes.replace(bytes.find("avc1", bytes.find("stsd")), 4, "zzzz"); };
    struct Damage {
        const char* name;
        const char* file;
        std::optional<std::string> bytes;  // none: no file at all
        bool mayPlay;                      // damage a decoder gets past: it plays to its end or fails
        const char* because;               // a piece of the reason shown
    };
    // The WAV damage starts at byte 12, just past the RIFF header, so the file still announces
    // itself as a WAV and fails only on its contents.
    const Damage table[] = {
        {"empty", "empty.mp4", "", false, ""},
        {"text named as a video", "notes.mp4", "# Notes\n\nnot a film at all\n", false, ""},
        {"noise", "noise.webm", noise(20000), false, ""},
        {"header only", "head.mp4", mp4.substr(0, 48), false, ""},
        {"cut in half", "half.mp4", mp4.substr(0, mp4.size() / 2), true, ""},
        {"cut webm", "cut.webm", webm.substr(0, webm.size() / 2), true, ""},
        {"noise in the middle", "torn.mp4", torn(mp4, mp4.size() / 2, 4000), true, ""},
        {"a film whose only stream no one decodes", "zzzz.mov", unknownCodec(silent), false, "no decoder here for"},
        {"a film whose pictures no one decodes", "zzzz-sound.mov", unknownCodec(mov), true, ""},
        {"a WAV whose format chunk is noise", "bad.wav", torn(wav, 12, 32), false, ""},
        {"no such file", "missing.mp4", std::nullopt, false, ""},
    };
    for (const Damage& d : table) {
        SCOPED_TRACE(d.name);
        const std::string path = scratch / d.file;
        if (d.bytes) writeText(path, *d.bytes);
        auto media = MediaPipeline::open(path, loop);
        // Asked for right after opening, with no loop turn between, so the request has to survive
        // until the file is ready or has failed.
        media->play();
        // Five seconds more than the pipeline's own deadline, so a stuck file is failed by the
        // pipeline first and a real hang shows up as a test failure.
        ASSERT_TRUE(pump([&] {
            return media->state() == MediaPipeline::State::failed || media->state() == MediaPipeline::State::ended;
        }, MediaPipeline::openDeadline + 5)) << "neither failed nor ended: " << mediaStateName(media->state());
        if (!d.mayPlay) {
            EXPECT_EQ(media->state(), MediaPipeline::State::failed);
        }
        if (media->state() == MediaPipeline::State::failed) {
            EXPECT_FALSE(media->error().empty());
            EXPECT_NE(media->error().find(d.because), std::string::npos) << media->error();
        }
        // Applies to both renamed clips, including the one whose sound may play to the end: the
        // missing format is reported even without a failure.
        if (std::string(d.file).starts_with("zzzz")) {
            EXPECT_NE(media->missingDecoder().find("zzzz"), std::string::npos) << "the format is named";
        }
    }
}

TEST_F(MediaPipelineTest, AFileThatNeverOpensFailsAtTheDeadline) {
    // A fifo no one writes to: the reader waits for ever, the loop does not.
    const std::string fifo = scratch / "stuck.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const double started = loop.now();
    auto media = MediaPipeline::open(fifo, loop);
    media->play();
    ASSERT_TRUE(pump([&] { return media->state() == MediaPipeline::State::failed; }, MediaPipeline::openDeadline + 5));
    EXPECT_NE(media->error().find("did not open within"), std::string::npos) << media->error();
    // The lower bound shows that the deadline ended the wait, not an early error; half a second is
    // allowed for timing.
    EXPECT_GE(loop.now() - started, MediaPipeline::openDeadline - 0.5);
    // Let the stuck reader go, so the media thread can take its pipeline down.
    media.reset();
    // Opening the write end wakes a reader blocked in its own open, and closing it gives that
    // reader an end of file. With O_NONBLOCK the call fails at once when no reader is there,
    // instead of blocking the test.
    const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
}

}  // namespace
}  // namespace vorn::test
