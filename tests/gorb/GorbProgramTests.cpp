// The voice tool as the desk runs it: `listen` on recordings spoken by espeak-ng (from a file and from
// a private sound server), the wake word, and `say` heard on the sound server's monitor.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "gorb/Speech.h"
#include "gorb/SoundInput.h"
#include "support/PrivatePulseServer.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

extern char** environ;

namespace gorb {
namespace {

using nlohmann::json;
namespace test = vorn::test;

const std::string gorbProgram() { return std::string(VORN_BIN_DIR) + "/gorb"; }

// One run of the tool with pipes on its standard input and output, its events read as they come.
class Gorb {
public:
    Gorb(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {gorbProgram()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText(env);
        for (char** e = environ; *e; ++e) envText.emplace_back(*e);  // the first of a name wins
        std::vector<char*> envp;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, all[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Gorb() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }
    Gorb(const Gorb&) = delete;
    Gorb& operator=(const Gorb&) = delete;

    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Reads events until one satisfies `want` or the output ends or the time is up.
    bool waitFor(const std::function<bool(const json&)>& want, double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * test::timeScale());
        size_t looked = 0;
        while (true) {
            for (; looked < events.size(); ++looked)
                if (want(events[looked])) return true;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || output_ < 0) return false;
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) {
                ::close(output_);
                output_ = -1;
                continue;
            }
            pending_.append(chunk, size_t(n));
            for (size_t nl; (nl = pending_.find('\n')) != std::string::npos; pending_.erase(0, nl + 1))
                events.push_back(json::parse(pending_.substr(0, nl), nullptr, false));
        }
    }
    // Every event until the output ends, then the exit status.
    int finish(double seconds = 120) {
        waitFor([](const json&) { return false; }, seconds);
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::vector<json> named(const std::string& kind) const {
        std::vector<json> out;
        for (const auto& e : events)
            if (e.is_object() && e.value("event", "") == kind) out.push_back(e);
        return out;
    }
    std::string said() const {
        std::string text;
        for (const auto& e : named("utterance")) text += e.value("text", "") + " ";
        return text;
    }

    std::vector<json> events;

private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string pending_;
};

// A recording of `text` spoken by espeak-ng (a voice the recogniser follows well), with `silence`
// seconds of quiet before and after.
std::string recording(const test::TempDir& dir, const std::string& name, const std::string& text,
                      double silence = 0.5, double after = 1.0) {
    const std::string raw = dir.path() + "/" + name + "-raw.wav", padded = dir.path() + "/" + name + ".wav";
    const std::string cmd = "espeak-ng -v en-us+klatt -s 150 -w '" + raw + "' '" + text + "' && sox '" + raw + "' '" +
                            padded + "' pad " + std::to_string(silence) + " " + std::to_string(after);
    return std::system(cmd.c_str()) == 0 ? padded : std::string();
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GorbProgram, ListenToARecording) {
    test::TempDir dir{"gorb-listen"};
    const std::string wav = recording(dir, "weather", "show me the weather today");
    ASSERT_FALSE(wav.empty());
    Gorb gorb({"listen", "--stream", "--levels", "--context", "Claude, Codex", "--input", wav});
    EXPECT_EQ(gorb.finish(), 0);
    ASSERT_GE(gorb.events.size(), 3u);
    EXPECT_EQ(gorb.events.front().value("event", ""), "open");
    // The recogniser does not use the hint, and says so.
    EXPECT_EQ(gorb.events.front()["context_trim"]["dropped"], json({"Claude", "Codex"}));
    EXPECT_EQ(gorb.events.back(), json({{"event", "close"}, {"reason", "input_end"}}));
    const std::string said = gorb.said();
    for (const char* word : {"weather", "today"}) EXPECT_NE(said.find(word), std::string::npos) << said;
    ASSERT_EQ(gorb.named("utterance").size(), 1u) << said;
    EXPECT_EQ(gorb.named("utterance")[0].value("end_reason", ""), "silence");
    // Levels: quiet at first, loud with speech flagged while the words are spoken.
    const auto levels = gorb.named("level");
    ASSERT_GT(levels.size(), 20u);
    EXPECT_LT(levels.front().value("db", 0.0), -60);
    bool loudSpeech = false;
    for (const auto& l : levels) loudSpeech |= l.value("speech", false) && l.value("db", -90.0) > -40;
    EXPECT_TRUE(loudSpeech);
}

TEST(GorbProgram, WakeWord) {
    test::TempDir dir{"gorb-wake"};
    struct Case {
        const char* what;
        std::string text;
        double after;
        std::vector<std::string> kinds;  // the events between open and close, levels aside
        std::string command;
    };
    const Case cases[] = {
        {"the word, then a command", "computer, what time is it", 1.0, {"wake", "utterance"}, "time"},
        {"the word and nothing after it", "computer", 8.0, {"wake", "wake_timeout"}, ""},
        {"no wake word", "show me the weather today", 1.0, {}, ""},
    };
    for (const auto& c : cases) {
        const std::string wav = recording(dir, "wake", c.text, 0.5, c.after);
        ASSERT_FALSE(wav.empty());
        Gorb gorb({"listen", "--stream", "--wake", "computer", "--input", wav});
        EXPECT_EQ(gorb.finish(), 0) << c.what;
        std::vector<std::string> kinds;
        for (const auto& e : gorb.events)
            if (e.value("event", "") != "open" && e.value("event", "") != "close") kinds.push_back(e.value("event", ""));
        EXPECT_EQ(kinds, c.kinds) << c.what;
        if (!c.kinds.empty()) {
            EXPECT_EQ(gorb.named("wake").at(0).value("phrase", ""), "computer") << c.what;
        }
        if (!c.command.empty()) EXPECT_NE(gorb.said().find(c.command), std::string::npos) << gorb.said();
    }
}

// The span from the first to the last sample louder than a whisper, in seconds.
double voicedSeconds(const std::vector<int16_t>& samples, int rate) {
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > 300) {
            first = std::min(first, i);
            last = i;
        }
    return first < samples.size() ? double(last - first) / rate : 0;
}

TEST(GorbProgram, SayIsHeardOnTheSoundServer) {
    if (!test::hasPulseServerProgram()) GTEST_SKIP() << "pulseaudio is not installed";
    test::TempDir dir{"gorb-say"};
    test::PrivatePulseServer server(dir.path());
    ASSERT_TRUE(test::eventually([&] { return server.started(); }, 20));
    const std::string text = "The wake word is computer. Say it, then ask the question you have.";
    const Speech::Sound expected = Speech::synthesize(text);
    ASSERT_GT(expected.rate, 0);
    const double expectedSeconds = voicedSeconds(expected.samples, expected.rate);
    ASSERT_GT(expectedSeconds, 3.0);

    // Everything the sink plays, from before the tool starts until well after it ends.
    pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(expected.rate), 1};
    int code = 0;
    pa_simple* monitor = pa_simple_new(server.server().c_str(), "gorb test", PA_STREAM_RECORD, "vorn_null.monitor",
                                       "monitor", &spec, nullptr, nullptr, &code);
    ASSERT_TRUE(monitor);
    std::mutex lock;
    std::vector<int16_t> heard;
    std::atomic<bool> recording{true};
    std::thread recorder([&] {
        std::vector<int16_t> chunk(size_t(expected.rate) / 20);
        while (recording) {
            if (pa_simple_read(monitor, chunk.data(), chunk.size() * 2, &code) < 0) break;
            std::lock_guard guard(lock);
            heard.insert(heard.end(), chunk.begin(), chunk.end());
        }
    });
    Gorb say({"say", text}, {"PULSE_SERVER=" + server.server()});
    const int status = say.finish();
    // Recorded on until half a second of quiet follows the last loud sample.
    EXPECT_TRUE(test::eventually([&] {
        std::lock_guard guard(lock);
        size_t last = 0;
        for (size_t i = 0; i < heard.size(); ++i)
            if (std::abs(int(heard[i])) > 300) last = i;
        return last > 0 && heard.size() > last + size_t(expected.rate) / 2;
    }, 20));
    recording = false;
    recorder.join();
    pa_simple_free(monitor);
    EXPECT_EQ(status, 0);
    // The monitor of a sink that was idle misses up to a few tenths of a second as the sink starts;
    // a sound cut short at its end or played at another rate is off by a second or more.
    EXPECT_NEAR(voicedSeconds(heard, expected.rate), expectedSeconds, 0.35);

    // No sound server: a message and a failure, not a hang.
    const auto refused = [&] {
        Gorb lost({"say", "hello"}, {"PULSE_SERVER=unix:" + dir.path() + "/nobody"});
        return lost.finish(60);
    }();
    EXPECT_EQ(refused, 1);
}

TEST(GorbProgram, ListenToTheSoundServerUntilInputEnds) {
    if (!test::hasPulseServerProgram()) GTEST_SKIP() << "pulseaudio is not installed";
    test::TempDir dir{"gorb-live"};
    test::PrivatePulseServer server(dir.path());
    ASSERT_TRUE(test::eventually([&] { return server.started(); }, 20));
    const std::string wav = recording(dir, "live", "show me the weather today", 0.3, 1.5);
    ASSERT_FALSE(wav.empty());
    Wav speech = decodeWav(contents(wav));
    ASSERT_EQ(speech.error, "");

    // A source of the server fed from a pipe stands in for the microphone; the tool knows it only as
    // the server's default source.
    const std::string pipe = dir.path() + "/mic";
    ASSERT_EQ(std::system(("PULSE_SERVER='" + server.server() + "' pactl load-module module-pipe-source source_name=vorn_mic file='" +
                           pipe + "' format=s16le rate=16000 channels=1 >/dev/null")
                              .c_str()),
              0);
    Gorb gorb({"listen", "--stream"}, {"PULSE_SERVER=" + server.server(), "PULSE_SOURCE=vorn_mic"});
    ASSERT_TRUE(gorb.waitFor([](const json& e) { return e.value("event", "") == "open"; }));
    {
        std::ofstream mic(pipe, std::ios::binary);
        mic.write(reinterpret_cast<const char*>(speech.samples.data()), std::streamsize(speech.samples.size() * 2));
    }
    EXPECT_TRUE(gorb.waitFor([](const json& e) { return e.value("event", "") == "utterance"; }));
    // The desk ends a capture by closing the tool's input: the stream closes and the tool exits.
    gorb.closeInput();
    EXPECT_EQ(gorb.finish(), 0);
    const std::string said = gorb.said();
    for (const char* word : {"weather", "today"}) EXPECT_NE(said.find(word), std::string::npos) << said;
    EXPECT_EQ(gorb.events.back(), json({{"event", "close"}, {"reason", "eof"}}));
}

}  // namespace
}  // namespace gorb
