// The soft volume's PulseAudio backend against a private sound server: a sink's format change
// reaches the listener (a volume change does not), and a tap that a killed process left behind is
// undone at the next start, with the sound it held given back to the sink it came from.
#include <gtest/gtest.h>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "Platform/audio/PulseVolumeAudio.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/instruments/SoftVolume.h"
#include "support/ChildRole.h"
#include "support/PrivatePulseServer.h"
#include "tests/Vorn/theme/ThemeHome.h"

namespace vorn::test {
namespace {

struct AudioPathPulseBackend : ThemeHome {
    RunLoop loop;  // a real clock: the sound server answers in real time
    AudioPathPulseBackend() { RunLoop::setMain(&loop); }
    ~AudioPathPulseBackend() override { RunLoop::setMain(nullptr); }

    // The output of a pactl command run against `server`.
    static std::string pactl(const PrivatePulseServer& server, const std::string& args) {
        std::string command = "PULSE_SERVER='" + server.server() + "' pactl " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
            ::pclose(p);
        }
        return out;
    }
    // The sink index of each sink name ("list short sinks": index, name, driver, ...).
    static std::map<std::string, std::string> sinks(const PrivatePulseServer& server) {
        std::map<std::string, std::string> out;
        std::istringstream lines(pactl(server, "list short sinks"));
        std::string index, name, rest;
        while (lines >> index >> name && std::getline(lines, rest)) out[name] = index;
        return out;
    }
    // The sink index each playing stream is on ("list short sink-inputs": index, sink, ...).
    static std::vector<std::string> streamSinks(const PrivatePulseServer& server) {
        std::vector<std::string> out;
        std::istringstream lines(pactl(server, "list short sink-inputs"));
        std::string index, sink, rest;
        while (lines >> index >> sink && std::getline(lines, rest)) out.push_back(sink);
        return out;
    }
};

// A player of silence on the null sink, as another program: pacat, ended with the test.
struct Player {
    pid_t pid = -1;
    explicit Player(const PrivatePulseServer& server) {
        pid = ::fork();
        if (pid == 0) {
            ::setenv("PULSE_SERVER", server.server().c_str(), 1);
            ::execlp("pacat", "pacat", "--playback", "-d", "vorn_null", "/dev/zero", nullptr);
            ::_exit(127);
        }
    }
    ~Player() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

TEST_F(AudioPathPulseBackend, ASinkFormatChangeReachesTheListenerAndAVolumeChangeDoesNot) {
    if (!PrivatePulseServer::available()) GTEST_SKIP() << "no PulseAudio server program here";
    PrivatePulseServer server(home.path(), /*followStreamRates=*/true);
    ASSERT_TRUE(eventually([&] { return server.started(); }, 10)) << "the private server did not come up";
    PulseVolumeAudio audio(server.server(), loop);
    std::vector<std::pair<VolumeAudioSystem::Change, AudioObjectID>> heard;
    audio.setListener([&](VolumeAudioSystem::Change change, AudioObjectID device) { heard.emplace_back(change, device); });
    auto device = audio.defaultOutputDevice();
    ASSERT_TRUE(device);
    auto formatChanges = [&] {
        size_t n = 0;
        for (auto [change, id] : heard)
            if (change == VolumeAudioSystem::Change::sampleRate || change == VolumeAudioSystem::Change::streamConfiguration) ++n;
        return n;
    };

    // A volume change is a change event of the sink too; its format stayed.
    pactl(server, "set-sink-volume vorn_null 40%");
    for (int i = 0; i < 30; ++i) loop.runOnce(0.01);
    EXPECT_EQ(formatChanges(), 0u);

    // A 44.1 kHz stream on the idle sink switches it to that rate.
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 44100, 2};
    int error = 0;
    pa_simple* out = pa_simple_new(server.server().c_str(), "cd player", PA_STREAM_PLAYBACK, "vorn_null", "track", &spec,
                                   nullptr, nullptr, &error);
    ASSERT_NE(out, nullptr) << pa_strerror(error);
    std::vector<float> silence(4410 * 2, 0.0f);
    for (int i = 0; i < 3; ++i) pa_simple_write(out, silence.data(), silence.size() * sizeof(float), &error);
    bool rate = eventually(
        [&] {
            for (auto [change, id] : heard)
                if (change == VolumeAudioSystem::Change::sampleRate && id == *device) return true;
            return false;
        },
        10, [&] { loop.runOnce(0.01); });
    pa_simple_free(out);
    EXPECT_TRUE(rate) << "no sample-rate change for the sink; rates: " << pactl(server, "list short sinks");
    for (auto [change, id] : heard) {
        if (change == VolumeAudioSystem::Change::sampleRate) EXPECT_EQ(id, *device);
    }
}

// The backend the application shares belongs to the main loop in force: a process that installs
// another loop after the backend was first made (each test does) gets one whose notices reach that
// loop, whether the loop before it still lives or is gone.
TEST_F(AudioPathPulseBackend, TheSharedBackendFollowsTheMainLoopInForce) {
    if (!PrivatePulseServer::available()) GTEST_SKIP() << "no PulseAudio server program here";
    PrivatePulseServer server(home.path());
    ASSERT_TRUE(eventually([&] { return server.started(); }, 10)) << "the private server did not come up";
    ScopedEnv pulse{"PULSE_SERVER", server.server()};
    VolumeAudioSystem::setShared(nullptr);
    std::vector<std::unique_ptr<RunLoop>> loops;
    struct Round {
        const char* name;
        bool endEarlierLoops;
    };
    for (const Round& round : {Round{"first loop", false}, Round{"earlier loop still there", false},
                               Round{"earlier loops gone", true}}) {
        SCOPED_TRACE(round.name);
        loops.push_back(std::make_unique<RunLoop>());
        RunLoop& current = *loops.back();
        if (round.endEarlierLoops) loops.erase(loops.begin(), loops.end() - 1);
        RunLoop::setMain(&current);
        auto audio = VolumeAudioSystem::shared();
        bool heard = false;
        audio->setListener([&](VolumeAudioSystem::Change change, AudioObjectID) {
            if (change == VolumeAudioSystem::Change::devices) heard = true;
        });
        ASSERT_TRUE(audio->defaultOutputDevice());
        const std::string sink = "vorn_extra_" + std::to_string(loops.size());
        pactl(server, "load-module module-null-sink sink_name=" + sink);
        EXPECT_TRUE(eventually([&] { return heard; }, 10, [&] { current.runOnce(0.01); })) << "a new sink, unheard";
        audio->setListener(nullptr);
    }
    RunLoop::setMain(&loop);
    VolumeAudioSystem::setShared(nullptr);
}

// The earlier run of the test below: makes its tap on the sound server named and ends as a killed
// run does, with nothing undone. A program started anew, not a fork of the tests: libpulse refuses
// to work in a fork of a process that has used it, as earlier tests here may have.
constexpr const char* kTapLeftBehind = "pulse-tap-left-behind";
const bool tapLeftBehindRole = ChildRole::add(kTapLeftBehind, [](const std::vector<std::string>& args) {
    if (args.size() != 1) return 64;
    RunLoop loop;
    auto* audio = new PulseVolumeAudio(args[0], loop);
    AudioObjectID tap = 0;
    std::string uuid;
    const OSStatus status = audio->createProcessTap("Vorn soft volume", "vorn_null", 0, tap, uuid);
    ::_exit(status == 0 ? 0 : 2);
});

// A vorn killed while it held the sink: its private sink keeps the player's stream, silent. The
// next start moves the stream back to the sink it came from and removes the private sink; a private
// sink of a process that still runs is left alone.
TEST_F(AudioPathPulseBackend, ATapLeftByAKilledRunIsUndoneAtTheNextStart) {
    if (!PrivatePulseServer::available()) GTEST_SKIP() << "no PulseAudio server program here";
    ASSERT_TRUE(tapLeftBehindRole);
    PrivatePulseServer server(home.path());
    ASSERT_TRUE(eventually([&] { return server.started(); }, 10)) << "the private server did not come up";
    Player player(server);
    ASSERT_TRUE(eventually([&] { return streamSinks(server).size() == 1; }, 10)) << "the player did not start";
    const std::string held = sinks(server).at("vorn_null");

    // The earlier run, in a program of its own that makes its tap and ends without undoing it.
    const pid_t earlier = ChildRole::start(kTapLeftBehind, {server.server()});
    ASSERT_GT(earlier, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(earlier, &status, 0), earlier);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the earlier run could not make its tap";
    const std::string abandoned = std::string(PulseVolumeAudio::tapSinkPrefix) + std::to_string(earlier) + "_1";
    auto before = sinks(server);
    ASSERT_TRUE(before.count(abandoned)) << pactl(server, "list short sinks");
    ASSERT_EQ(streamSinks(server), std::vector<std::string>{before.at(abandoned)}) << "the stream is held by the tap";
    // One of a process that still runs (pid 1 always does).
    const std::string alive = std::string(PulseVolumeAudio::tapSinkPrefix) + "1_1";
    pactl(server, "load-module module-null-sink sink_name=" + alive);
    ASSERT_TRUE(sinks(server).count(alive));

    auto audio = std::make_shared<PulseVolumeAudio>(server.server(), loop);
    SoftVolume::Services services;
    services.audio = audio;
    services.loop = &loop;
    services.defaults = &UserDefaults::standard();
    services.consent.preflight = [] { return std::optional<int>(0); };
    services.pid = int(::getpid());
    auto sv = std::make_unique<SoftVolume>(services);
    sv->reevaluate();

    auto after = sinks(server);
    EXPECT_FALSE(after.count(abandoned)) << pactl(server, "list short sinks");
    EXPECT_TRUE(after.count(alive));
    EXPECT_EQ(streamSinks(server), std::vector<std::string>{held}) << "the stream is back on the sink it came from";
    const std::string log = readWholeFile(Log::url()).value_or("");
    EXPECT_NE(log.find("soft volume: gave back the sound of 1 tap(s) an earlier run left behind"), std::string::npos) << log;
    // Only the first evaluation looks.
    sv->reevaluate();
    EXPECT_EQ(readWholeFile(Log::url()).value_or("").find("gave back", log.find("gave back") + 1), std::string::npos);
    sv.reset();
}

}  // namespace
}  // namespace vorn::test
