/*
 * Plays a sine through a private PulseAudio server and measures what arrives at the sink's
 * monitor, to check that SoftVolume scales another program's sound. A player thread feeds the null
 * sink while the test thread records the monitor and turns the run loop. The level is measured
 * three times: before the volume is set, with the gain applied, and after SoftVolume is switched
 * off. Each measurement is repeated until it fits or ten seconds pass, since streams take time to
 * start and move.
 */
#include <gtest/gtest.h>

#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/audio/PulseVolumeAudio.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/instruments/SoftVolume.h"
#include "support/PrivatePulseServer.h"
#include "tests/Vorn/theme/ThemeHome.h"

namespace vorn::test {
namespace {

// The root mean square of what the sink's monitor hears over about a quarter second.
double monitorRMS(const std::string& server) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
    int error = 0;
    pa_simple* in = pa_simple_new(server.c_str(), "vorn test", PA_STREAM_RECORD, "vorn_null.monitor", "listen", &spec,
                                  nullptr, nullptr, &error);
    if (!in) return -1;
    // Holds 4800 stereo frames, 0.1 s at 48 kHz; with the first of the three rounds dropped, the
    // sum covers up to 0.2 s.
    std::vector<float> block(4800 * 2);
    double sum = 0;
    size_t n = 0;
    for (int round = 0; round < 3; ++round) {
        if (pa_simple_read(in, block.data(), block.size() * sizeof(float), &error) < 0) break;
        if (round == 0) continue;  // the first block may hold what played before
        for (float s : block) sum += double(s) * s;
        n += block.size();
    }
    pa_simple_free(in);
    // The -1 for a failed recording lies outside every tolerance used below, so the caller's
    // polling simply tries again.
    return n ? std::sqrt(sum / double(n)) : -1;
}

struct AudioPathPulseTest : ThemeHome {
    RunLoop loop;  // a real clock: the sound server answers in real time
    AudioPathPulseTest() { RunLoop::setMain(&loop); }
    // Runs before the loop member is destroyed, so the main loop pointer never dangles.
    ~AudioPathPulseTest() override { RunLoop::setMain(nullptr); }
};

// A null sink has no volume control: Vorn holds it, and at level 50 % a sine from another program
// reaches the sink at 0.125 of its RMS; switched off, the sine is back at full level.
TEST_F(AudioPathPulseTest, ASineReachesTheHeldSinkAtTheGain) {
    if (!PrivatePulseServer::available()) GTEST_SKIP() << "no PulseAudio server program here";
    PrivatePulseServer server(home.path());
    ASSERT_TRUE(eventually([&] { return server.started(); }, 10)) << "the private server did not come up";
    auto audio = std::make_shared<PulseVolumeAudio>(server.server(), loop);
    SoftVolume::Services services;
    services.audio = audio;
    services.loop = &loop;
    services.defaults = &UserDefaults::standard();
    services.consent.preflight = [] { return std::optional<int>(0); };
    services.pid = int(::getpid());
    auto sv = std::make_unique<SoftVolume>(services);
    sv->reevaluate();
    ASSERT_TRUE(sv->fixedOutput()) << "the null sink has no volume control";

    std::atomic<bool> playing{true};
    const float amplitude = 0.4f;
    std::thread player([&] {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
        int error = 0;
        pa_simple* out = pa_simple_new(server.server().c_str(), "sine player", PA_STREAM_PLAYBACK, "vorn_null", "sine",
                                       &spec, nullptr, nullptr, &error);
        if (!out) return;
        std::vector<float> chunk(480 * 2);
        double phase = 0;
        while (playing) {
            for (size_t i = 0; i < chunk.size(); i += 2) {
                chunk[i] = chunk[i + 1] = amplitude * float(std::sin(phase));
                // The phase carries over between chunks: 480 frames hold 4.41 cycles, so
                // restarting at zero would put a jump into the sine every 10 ms.
                phase += 2 * M_PI * 441.0 / 48000.0;
            }
            if (pa_simple_write(out, chunk.data(), chunk.size() * sizeof(float), &error) < 0) break;
        }
        pa_simple_free(out);
    });
    // A failed ASSERT returns early, and destroying a thread that is still joinable ends the
    // process. Being declared after the player, this guard is destroyed first and joins it.
    struct Stop {
        std::atomic<bool>& playing;
        std::thread& player;
        ~Stop() {
            playing = false;
            if (player.joinable()) player.join();
        }
    } stop{playing, player};
    const double full = amplitude / std::sqrt(2.0);
    EXPECT_TRUE(eventually([&] { return std::abs(monitorRMS(server.server()) - full) < 0.03; }, 10));

    ASSERT_TRUE(sv->set(0.5f, true));
    // An error ends the wait too, so the next assertion can print it without using up the ten
    // seconds.
    ASSERT_TRUE(eventually([&] { return sv->running() || !sv->lastError().empty(); }, 10, [&] { loop.runOnce(0.01); }));
    ASSERT_TRUE(sv->running()) << sv->lastError();
    double rms = 0;
    bool scaled = eventually(
        [&] {
            rms = monitorRMS(server.server());
            // Full level is 0.4 / √2, about 0.283, so the target is about 0.035; the 0.01
            // tolerance rules out both silence and the unscaled sine.
            return std::abs(rms - 0.125 * full) < 0.01;
        },
        10, [&] { loop.runOnce(0.01); });
    EXPECT_TRUE(scaled) << "heard " << rms << ", wanted " << 0.125 * full;
    // The scaled sine peaks at only 0.05, so a peak above 0.3 shows the tap measures the sound
    // before the gain.
    EXPECT_GT(sv->status()["tap_peak_since_last_read"].get<double>(), 0.3);

    sv->setEnabled(false);
    sv->waitForAudioQueue();
    EXPECT_TRUE(eventually([&] { return std::abs(monitorRMS(server.server()) - full) < 0.03; }, 10,
                           [&] { loop.runOnce(0.01); }))
        << "the streams went back to the sink";
    sv.reset();
    audio.reset();
}

}  // namespace
}  // namespace vorn::test
