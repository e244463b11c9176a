// Session output through the remote-session server's relay to a TCP peer on loopback, against a
// unix-socket viewer of the same holder in the same run. A real holder runs a shell; each round types
// a command that prints REMOTE_RELAY_MIB MiB (default 256) and then a marker, and is timed until the
// viewer has read the marker. Run through bench/remote_relay.sh, which prints the ratio.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/core/LiveChild.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/net/StreamSocket.h"
#include "Vorn/agents/RemoteServer.h"
#include "VornCore/agents/TermZera.h"

namespace {

using namespace vorn;
using nlohmann::json;

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// The holder and the server, made once for the whole run.
struct World {
    World() {
        char tmpl[] = "/tmp/vorn-rr-XXXXXX";
        home = ::mkdtemp(tmpl);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("VORN_SESSIONS_DIR");
        ::setenv("SHELL", "/bin/sh", 1);
        Paths::makeDirectories(home + "/ts");
        ::setenv("FAKE_TAILSCALE_DIR", (home + "/ts").c_str(), 1);
        ::setenv("FAKE_TAILSCALE_IP", "100.64.0.1", 1);
        const std::string whois = R"({"UserProfile":{"LoginName":"bench@example.com"},"Node":{"ComputedName":"bench"}})";
        writeFileAtomically(home + "/ts/whois-100.64.0.1.json", whois);
        writeFileAtomically(home + "/ts/whois-127.0.0.1.json", whois);
        sessions = home + "/Library/Application Support/Vorn/sessions";
        Paths::makeDirectories(sessions, 0700);
        auto started = LiveChild::start({env("REMOTE_RELAY_HOLDER", "quon-hold"), "--id", "0a1b2c3d", "--", "/bin/sh"}, {},
                                        nullptr);
        if (started) holder = *started;
        for (int i = 0; i < 500 && !Paths::exists(sessions + "/0a1b2c3d.sock"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server = RemoteServer::make("127.0.0.1", 0);
        auto served = server->start();
        if (!served.ok) std::fprintf(stderr, "server: %s\n", served.message.c_str());
    }
    ~World() {
        if (holder) holder->terminate();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    std::string home, sessions;
    std::shared_ptr<LiveChild> holder;
    std::shared_ptr<RemoteServer> server;
};

World& world() {
    static World w;
    return w;
}

void sendFrame(int fd, uint8_t kind, std::string_view payload) {
    auto bytes = TermZera::frame(kind, payload);
    StreamSocket::sendAll(fd, bytes.data(), bytes.size());
}

// Types the printing command and reads until the marker; the seconds it took, or -1.
double printAndRead(int fd, TermZera::Decoder& decoder, size_t mib, int round) {
    std::vector<char> buffer(1 << 16);
    const std::string marker = "END-" + std::to_string(round * 1000 + 42);
    std::string tail;
    auto start = std::chrono::steady_clock::now();
    sendFrame(fd, 'i',
              "head -c " + std::to_string(mib << 20) + " /dev/zero | tr '\\0' x; echo; echo END-$((" +
                  std::to_string(round * 1000) + "+42))\n");
    size_t got = 0;
    for (;;) {
        ssize_t n = StreamSocket::receive(fd, buffer.data(), buffer.size(), 60);
        if (n <= 0) return -1;
        for (auto& f : decoder.push(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
            if (f.type != TermZera::kOutput) continue;
            got += f.payload.size();
            tail.append(f.payload.begin(), f.payload.end());
            if (tail.size() > 256) tail.erase(0, tail.size() - 256);
            if (tail.find(marker) != std::string::npos && got > (mib << 20))
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
}

// Reads until a frame of `kind` has come (within 10 s of each read).
bool readUntilFrame(int fd, TermZera::Decoder& decoder, uint8_t kind) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = StreamSocket::receive(fd, buffer.data(), buffer.size(), 10);
        if (n <= 0) return false;
        for (auto& f : decoder.push(std::string_view(buffer.data(), static_cast<size_t>(n))))
            if (f.type == kind) return true;
    }
}

size_t mebibytes() { return static_cast<size_t>(std::atoi(env("REMOTE_RELAY_MIB", "256").c_str())); }

void UnixViewer(benchmark::State& state) {
    auto& w = world();
    auto fd = StreamSocket::connectUnix(w.sessions + "/0a1b2c3d.sock");
    if (!fd) return state.SkipWithError("no holder socket");
    sendFrame(*fd, 'j', json{{"op", "hello"}, {"role", "owner"}, {"mode", "driver"}, {"actor", "owner:bench"}}.dump());
    // The first viewer's size ends the holder's wait for one.
    sendFrame(*fd, 'j', json{{"op", "resize"}, {"cols", 200}, {"rows", 50}}.dump());
    int round = 0;
    TermZera::Decoder decoder;
    // Typing before the shell's terminal is open would be lost: wait for its first output (the prompt).
    if (!readUntilFrame(*fd, decoder, TermZera::kOutput)) return state.SkipWithError("the shell never started");
    for (auto _ : state) {
        double seconds = printAndRead(*fd, decoder, mebibytes(), ++round);
        if (seconds < 0) return state.SkipWithError("viewer lost the session");
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (mebibytes() << 20)));
    ::close(*fd);
}

void RemoteRelay(benchmark::State& state) {
    auto& w = world();
    auto fd = StreamSocket::connectTcp("127.0.0.1", w.server->port(), 5);
    if (!fd) return state.SkipWithError("no server");
    StreamSocket::sendAll(*fd, "{\"op\":\"attach\",\"id\":\"0a1b2c3d\"}\n");
    // The server takes nothing after the request line from its first read: type only once granted.
    TermZera::Decoder decoder;
    if (!readUntilFrame(*fd, decoder, TermZera::kJson)) return state.SkipWithError("not granted");
    int round = 100;
    for (auto _ : state) {
        double seconds = printAndRead(*fd, decoder, mebibytes(), ++round);
        if (seconds < 0) return state.SkipWithError("peer lost the session");
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (mebibytes() << 20)));
    ::close(*fd);
}

BENCHMARK(UnixViewer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoteRelay)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
