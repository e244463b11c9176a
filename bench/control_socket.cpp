// Round trips through the control socket: `ax` alone (a usage refusal that touches no desk state)
// through the real server with its main loop on another thread, against a bare unix-socket echo
// server (accept, read, write, close) in the same run. Run with 1, 16 and 64 concurrent clients;
// each benchmark reports requests per second and the 99th-percentile round trip. A last one
// alternates the two servers round by round (and also asks `status`) and reports their ratio.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Vorn/control/SocketServer.h"

namespace {

using namespace vorn;

struct QuietDesk : DeskControl {
    // The status object of a small desk, member for member as the window manager gives it.
    nlohmann::json cliStatus() override {
        return {{"version", "1.0"},
                {"theme", "VORN/amber"},
                {"family", "VORN"},
                {"displays", 1},
                {"windows", 20},
                {"workspace", 1},
                {"plain", false},
                {"cassette", false},
                {"tv", false},
                {"panels", nlohmann::json::array()},
                {"observable", true},
                {"locked", false},
                {"display_asleep", false},
                {"observable_falsifier", "ioreg -n Root -d1 | grep CGSSessionScreenIsLocked"}};
    }
    nlohmann::json cliWindows() override { return nlohmann::json::array(); }
    nlohmann::json cliLayout() override { return nlohmann::json::object(); }
    Observability observability() override { return {}; }
    void switchWorkspace(int) override {}
    void focus(int) override {}
    std::optional<uint32_t> resolveWindow(const std::string&) override { return std::nullopt; }
    bool setCentre(uint32_t, std::optional<bool>) override { return false; }
    bool isCentre(uint32_t) override { return false; }
    bool swapWindows(uint32_t, uint32_t) override { return false; }
    void rearmObservers(const std::string&) override {}
    bool canPerform(Hotkeys::Action) const override { return false; }
    void performAction(Hotkeys::Action) override {}
    std::string bindingText(Hotkeys::Action) override { return ""; }
};

int connectTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request, one reply line, end of stream.
bool roundTrip(const std::string& path, const std::string& request = R"({"cmd":"ax"})" "\n") {
    int fd = connectTo(path);
    if (fd < 0) return false;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        ::close(fd);
        return false;
    }
    char buf[512];
    bool any = false;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        any = true;
    }
    ::close(fd);
    return any;
}

// The peer: accept, read once, write the reply, close.
class EchoServer {
public:
    explicit EchoServer(std::string path) : path_(std::move(path)) {
        ::unlink(path_.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 128);
        thread_ = std::thread([this] {
            static const std::string reply = R"({"ok":false,"code":2,"data":"usage: ax rearm"})" "\n";
            while (!stop_) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                char buf[65536];
                (void)!::read(c, buf, sizeof buf);
                (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~EchoServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        int wake = connectTo(path_);
        if (wake >= 0) ::close(wake);
        thread_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The real server with its main loop running on a thread of its own, as in the program.
class RealServer {
public:
    explicit RealServer(std::string path) {
        thread_ = std::thread([this, path] {
            SocketServer::Options options;
            options.path = path;
            SocketServer server(loop_, options);
            server.start(desk_);
            server_ = &server;
            ready_ = true;
            loop_.run();
            server.detach();
        });
        while (!ready_) std::this_thread::yield();
    }
    ~RealServer() {
        loop_.stop();
        thread_.join();
    }
    uint64_t statusAnsweredHere() const { return server_.load()->statusAnsweredHere(); }

private:
    std::atomic<SocketServer*> server_{nullptr};
    RunLoop loop_;
    QuietDesk desk_;
    std::atomic<bool> ready_{false};
    std::thread thread_;
};

void measure(benchmark::State& state, const std::string& path) {
    int clients = int(state.range(0));
    std::vector<double> times;
    for (auto _ : state) {
        std::vector<std::vector<double>> each(static_cast<size_t>(clients));
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                for (int i = 0; i < 20; ++i) {
                    auto t0 = std::chrono::steady_clock::now();
                    if (!roundTrip(path)) continue;
                    each[size_t(c)].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                }
            });
        }
        for (auto& t : threads) t.join();
        for (auto& e : each) times.insert(times.end(), e.begin(), e.end());
    }
    std::sort(times.begin(), times.end());
    state.SetItemsProcessed(int64_t(times.size()));
    if (!times.empty()) state.counters["p99_us"] = times[size_t(double(times.size() - 1) * 0.99)] * 1e6;
}

const std::string controlPath = "/tmp/vorn-bench-control.sock";
// Each server is started once, by the first benchmark that needs it.
RealServer& realServer() {
    static RealServer server(controlPath);
    return server;
}
EchoServer& echoServer() {
    static EchoServer echo("/tmp/vorn-bench-echo.sock");
    return echo;
}

void BM_ControlSocketAx(benchmark::State& state) {
    realServer();
    measure(state, controlPath);
}
void BM_BareEchoSocket(benchmark::State& state) { measure(state, echoServer().path()); }

BENCHMARK(BM_ControlSocketAx)->Arg(1)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEchoSocket)->Arg(1)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// One client, the two servers alternated round by round so that both meet the same load: each
// iteration times 50 round trips of the request through the real server, then 50 through the echo
// server. The counters are the real server's time over the echo server's: the median of the rounds,
// and the lowest and highest round. Argument 0 asks `ax` alone (a refusal its words decide), 1 asks
// `status` (the desk's state as the main loop published it; "here" is the share of those answered on
// the server's thread without waking the main loop).
void BM_ControlSocketAgainstEcho(benchmark::State& state) {
    const uint64_t hereBefore = realServer().statusAnsweredHere();
    const std::string& echo = echoServer().path();
    const std::string request = state.range(0) == 0 ? R"({"cmd":"ax"})" "\n" : R"({"cmd":"status"})" "\n";
    auto fifty = [&](const std::string& path) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) roundTrip(path, request);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const double real = fifty(controlPath);
        ratios.push_back(real / fifty(echo));
    }
    if (state.range(0) == 1)
        state.counters["here"] =
            double(realServer().statusAnsweredHere() - hereBefore) / (50.0 * double(ratios.size()));
    std::sort(ratios.begin(), ratios.end());
    state.counters["vs_echo"] = ratios[ratios.size() / 2];
    state.counters["lowest"] = ratios.front();
    state.counters["highest"] = ratios.back();
    state.counters["rounds"] = double(ratios.size());
}
BENCHMARK(BM_ControlSocketAgainstEcho)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
