/*
 * Checks the path from a PulseAudio sink to the published output level, first with a private
 * server and then with a socket path nobody serves. In the first test a thread plays a sine into
 * the sink while the test thread turns the run loop until the level is right, so playing, metering
 * and publishing overlap in real time. The main loop and the voice levels are process-wide, so the
 * fixture sets or resets them on both sides of a test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "Platform/audio/PulseAudioSystem.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/theme/OutputMeter.h"
#include "Vorn/theme/VoiceLevel.h"
#include "support/PrivatePulseServer.h"
#include "tests/Vorn/theme/ThemeHome.h"

namespace vorn::test {
namespace {

bool hasPulseServerProgram() { return PrivatePulseServer::available(); }

struct PulseAudioMeterTest : ThemeHome {
    RunLoop loop;  // a real clock: publications are paced in real time
    PulseAudioMeterTest() {
        RunLoop::setMain(&loop);
        VoiceLevel::resetForTesting();
    }
    // The main loop pointer is cleared in the destructor's body, before the member it points to is
    // destroyed.
    ~PulseAudioMeterTest() override {
        VoiceLevel::resetForTesting();
        RunLoop::setMain(nullptr);
    }
    static std::string logText() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(PulseAudioMeterTest, ASineOfKnownRMSOnTheDefaultSinkReadsItsLevel) {
    if (!hasPulseServerProgram()) GTEST_SKIP() << "no PulseAudio server program here";
    PrivatePulseServer server(home.path());
    ASSERT_TRUE(eventually([&] { return server.started(); }, 10)) << "the private server did not come up";

    auto audio = std::make_shared<PulseAudioSystem>(server.server());
    auto meter = OutputMeter::make(audio, loop);
    UserDefaults::standard().setBool("dash.outputMeter", true);
    meter->tapStart();
    ASSERT_TRUE(meter->running()) << meter->lastError();
    EXPECT_NE(logText().find("dash meter: following system output (vorn_null)"), std::string::npos);

    // An RMS of 0.036 reads 0.5.
    std::atomic<bool> playing{true};
    // The thread borrows locals by reference, so it must be joined before they go. Only non-fatal
    // EXPECTs may stand between here and the join: a failed ASSERT would return with the thread
    // still joinable, and that ends the process.
    std::thread player([&] {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
        int error = 0;
        pa_simple* out = pa_simple_new(server.server().c_str(), "vorn test", PA_STREAM_PLAYBACK, "vorn_null", "sine", &spec,
                                       nullptr, nullptr, &error);
        if (!out) return;
        // A sine's RMS is its peak divided by the square root of two, so a peak of about 0.0509
        // gives 0.036.
        const float amplitude = 0.036f * std::sqrt(2.0f);
        std::vector<float> chunk(480 * 2);
        double phase = 0;
        while (playing) {
            for (size_t i = 0; i < chunk.size(); i += 2) {
                chunk[i] = chunk[i + 1] = amplitude * static_cast<float>(std::sin(phase));
                phase += 2 * M_PI * 441.0 / 48000.0;
            }
            if (pa_simple_write(out, chunk.data(), chunk.size() * sizeof(float), &error) < 0) break;
        }
        pa_simple_free(out);
    });
    bool heard = eventually([&] { return std::abs(VoiceLevel::level(VoiceLevel::Source::output) - 0.5) < 0.06; }, 20,
                            [&] { loop.runOnce(0.01); });
    double level = VoiceLevel::level(VoiceLevel::Source::output);
    playing = false;
    player.join();
    EXPECT_TRUE(heard) << "output level " << level;

    meter->tapStop();
    EXPECT_FALSE(meter->running());
    meter.reset();
    audio.reset();  // joins the library's thread
}

TEST_F(PulseAudioMeterTest, NoServerIsNoDefaultOutput) {
    // The slash binds before the plus: the prefix goes in front of a finished path inside the
    // test's home.
    auto audio = std::make_shared<PulseAudioSystem>("unix:" + home / "nobody-listens");
    auto meter = OutputMeter::make(audio, loop);
    UserDefaults::standard().setBool("dash.outputMeter", true);
    meter->tapStart();
    EXPECT_FALSE(meter->running());
    EXPECT_EQ(meter->lastError(), "no default output");
    meter->tapStart();  // a later attempt starts from the beginning again
    EXPECT_EQ(meter->lastError(), "no default output");
}

}  // namespace
}  // namespace vorn::test
